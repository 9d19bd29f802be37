/*
 * Builds the values the emulated devices' state works with: the flash image made from a boot
 * loader's written groups, history records and Contact ID messages in their wire text, and the
 * names of the settings that differ between two states of a panel or module. ChangedSettings
 * compares each setting through a small chaining helper, so a setting added to a state is only
 * reported once a Field call for it is added here too.
 */
#include "support/EmulatorState.h"

#include "support/EmulatorText.h"

std::vector<std::uint8_t> BootState::Image() const {
    std::vector<std::uint8_t> image;
    for (const auto& [record, data] : groups) {
        // Record r starts at byte r * 16: record 2 with data "A1B2" fills bytes 32 and 33.
        const std::size_t base = static_cast<std::size_t>(record) * 16;
        // Rounds up, so an odd trailing character makes one byte: "ABC" gives 0xAB and then 0x0C.
        const std::size_t count = (data.size() + 1) / 2;
        // Only grows the image, so a later group with a lower record number keeps the size; the
        // gaps read 0xFF.
        if (image.size() < base + count) image.resize(base + count, 0xFF);
        for (std::size_t k = 0; k < count; ++k) {
            long byte = 0;
            // A pair that is not hex leaves byte at 0, so 0 is stored.
            emu::ParseHex(data.substr(k * 2, 2), byte);
            image[base + k] = static_cast<std::uint8_t>(byte);
        }
    }
    return image;
}

std::string EmptyHistoryRecord() {
    // 8 + 1 + 8 + 1 + 1 + 1 + 16 characters, the 36 of a history record.
    return "FFFFFFFF FFFFFFFF F " + std::string(16, 'F');
}

std::string MakeHistoryRecord(const std::string& contactId, bool sent, const std::string& date,
                              const std::string& time) {
    // '0' marks the event as passed on, '1' as still waiting.
    return date + " " + time + " " + (sent ? "0" : "1") + " " + contactId;
}

std::string MakeContactId(const std::string& account, char qualifier, const std::string& code,
                          const std::string& partition, const std::string& zone) {
    // "18" is the message type, placed between the account and the qualifier.
    std::string msg = account + "18" + qualifier + code + partition + zone;
    int sum = 0;
    for (char c : msg) {
        const int d = emu::HexDigit(c);
        // HexDigit returns -1 for a non-hex character, so such a character also counts as ten
        // here.
        sum += (d <= 0) ? 10 : d;  // a '0' counts as ten
    }
    // The check lies in 1..15 and fits one hex digit: a sum of 37 gives 15 - 7 = 8, and a sum of
    // 45 gives 15, written "F".
    const int check = 15 - (sum % 15);
    return msg + emu::Hex(check, 1);
}

namespace {

// Collects the names of the fields whose two values differ, in call order; it needs only
// operator== on each type, and Field returns itself so calls chain.
class SettingsDiff {
public:
    template <typename T>
    SettingsDiff& Field(const char* name, const T& before, const T& after) {
        if (!(before == after)) changed.emplace_back(name);
        return *this;
    }
    std::vector<std::string> changed;
};

}  // namespace

// Session fields, versionText, the live levels and the boot loader are not compared.
std::vector<std::string> ChangedSettings(const PanelState& b, const PanelState& a) {
    SettingsDiff d;
    d.Field("objectNumber", b.objectNumber, a.objectNumber)
        .Field("masterKey", b.masterKey, a.masterKey)
        .Field("outputsControl", b.outputsControl, a.outputsControl)
        .Field("outputsState", b.outputsState, a.outputsState)
        .Field("restartEvent", b.restartEvent, a.restartEvent)
        .Field("speedItem", b.speedItem, a.speedItem)
        .Field("alarmButtons", b.alarmButtons, a.alarmButtons)
        .Field("sirenOnPanic", b.sirenOnPanic, a.sirenOnPanic)
        .Field("keypadLockMinutes", b.keypadLockMinutes, a.keypadLockMinutes)
        .Field("autotestHours", b.autotestHours, a.autotestHours)
        .Field("thresholds", b.thresholds, a.thresholds)
        .Field("loopResistors", b.loopResistors, a.loopResistors)
        .Field("codesCount", b.codesCount, a.codesCount)
        .Field("codes", b.codes, a.codes)
        .Field("programmingCode", b.programmingCode, a.programmingCode)
        .Field("partitions", b.partitions, a.partitions)
        .Field("sirenDuration", b.sirenDuration, a.sirenDuration)
        .Field("eventLimit", b.eventLimit, a.eventLimit)
        .Field("sirenOffOnCancel", b.sirenOffOnCancel, a.sirenOffOnCancel)
        .Field("exitButtonMask", b.exitButtonMask, a.exitButtonMask)
        .Field("zones", b.zones, a.zones);
    return d.changed;
}

// The module's pass-through, history and its pointer are not compared.
std::vector<std::string> ChangedSettings(const ModuleState& b, const ModuleState& a) {
    SettingsDiff d;
    d.Field("objectNumber", b.objectNumber, a.objectNumber)
        .Field("masterKey", b.masterKey, a.masterKey)
        .Field("speedItem", b.speedItem, a.speedItem)
        .Field("restartEvent", b.restartEvent, a.restartEvent)
        .Field("networkCount", b.networkCount, a.networkCount)
        .Field("networkNumbers", b.networkNumbers, a.networkNumbers)
        .Field("linkLossCode", b.linkLossCode, a.linkLossCode);
    return d.changed;
}
