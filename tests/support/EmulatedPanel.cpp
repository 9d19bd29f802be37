/*
 * Serves the panel's working-firmware commands on a PanelState the caller owns. Handle splits a
 * frame at its first '=' into a read or a write, and the anonymous-namespace helpers format flags
 * and record lists and check index digits and digit fields. Reads give fixed-width hex numbers or
 * space-joined records. Writes check the value's length and characters and refuse otherwise,
 * leaving the state untouched. The code-count commands depend on the version text through
 * KeepsCodeCount.
 */
#include "support/EmulatedPanel.h"

#include "support/EmulatorText.h"

namespace {

std::string Flag(bool on) { return on ? "1" : "0"; }

bool ParseFlag(const std::string& arg, bool& out) {
    if (arg != "0" && arg != "1") return false;
    out = arg == "1";
    return true;
}

// Index 1..count from one hexadecimal digit, or -1.
int IndexDigit(const std::string& s, int count) {
    // With count 10 the digit "A" (ten) is valid while "0" gives -1, so "kA" names the tenth code.
    if (s.size() != 1) return -1;
    const int d = emu::HexDigit(s[0]);
    return (d >= 1 && d <= count) ? d : -1;
}

template <std::size_t N>
std::string JoinRecords(const std::array<std::string, N>& records) {
    std::string out;
    for (const auto& r : records) {
        if (!out.empty()) out += ' ';
        out += r;
    }
    return out;
}

// An empty text counts as digits only.
bool DigitsOnly(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A panel before version 0.38 keeps no code count: it refuses "k" and "k=" and holds all ten
// codes. The version is the last seven characters of its version answer, "MMM.mmm".
bool KeepsCodeCount(const PanelState& s) {
    const std::string& v = s.versionText;
    // Version text that is too short or not numeric is treated as a newer panel that keeps the
    // count.
    if (v.size() < 7) return true;
    const std::string major = v.substr(v.size() - 7, 3), minor = v.substr(v.size() - 3);
    if (!DigitsOnly(major) || !DigitsOnly(minor)) return true;
    // Example "Torvix 000.038": major "000", minor "038", so 0 > 0 fails but 38 >= 38 holds;
    // "000.037" gives false. The separator character is not checked.
    return std::stoi(major) > 0 || std::stoi(minor) >= 38;
}

}  // namespace

DeviceReply EmulatedPanel::Handle(const std::string& command, PanelState& state) {
    const auto eq = command.find('=');
    if (eq == std::string::npos) return Read(command, state);
    return Write(command.substr(0, eq), command.substr(eq + 1), state);
}

DeviceReply EmulatedPanel::Read(const std::string& name, PanelState& s) {
    using emu::Hex;
    if (name == "v") return DeviceReply::Text(s.versionText);
    if (name == "sp") return DeviceReply::Ok();
    if (name == "qt") {
        s.loggedIn = false;
        return DeviceReply::Ok();
    }
    if (name == "rb") {
        ++s.restarts;
        s.loggedIn = false;
        return DeviceReply::Ok();
    }
    if (name == "T") {
        ++s.lampTests;
        return DeviceReply::Ok();
    }
    // Two digits, control then state; e.g. control 1 and state 2 read "12".
    if (name == "e")
        return DeviceReply::Number(std::to_string(s.outputsControl) + std::to_string(s.outputsState));
    if (name == "r") return DeviceReply::Number(Flag(s.restartEvent));
    if (name == "b") return DeviceReply::Number(std::to_string(s.speedItem));
    if (name == "FMR") return DeviceReply::Number(s.masterKey);
    if (name == "c") return DeviceReply::Number(std::to_string(s.alarmButtons));
    if (name == "yt") return DeviceReply::Number(Flag(s.sirenOnPanic));
    if (name == "bk") return DeviceReply::Number(Hex(s.keypadLockMinutes, 2));
    if (name == "AA") return DeviceReply::Number(Hex(s.autotestHours, 2));
    // Example "t1": the thresholds of loop 1, each as three hex digits, separated by blanks.
    if (name.size() == 2 && name[0] == 't' && name[1] >= '0' && name[1] <= '2') {
        std::string out;
        for (int v : s.thresholds[static_cast<std::size_t>(name[1] - '0')])
            out += (out.empty() ? "" : " ") + Hex(v, 3);
        return DeviceReply::Number(out);
    }
    if (name == "M") return DeviceReply::Number(s.loopResistors);
    if (name == "a")
        return DeviceReply::Number(Hex(s.levels[0], 3) + " " + Hex(s.levels[1], 3) + " " +
                                   Hex(s.levels[2], 3));
    // Older panels refuse the count; the count fits one hex digit, 10 reading "A".
    if (name == "k") return KeepsCodeCount(s) ? DeviceReply::Number(Hex(s.codesCount, 1)) : DeviceReply::Refuse();
    // Only four digits are stored by "kB=", so the answer is padded back to seven.
    if (name == "kB") return DeviceReply::Number(s.programmingCode + "000");
    if (name.size() == 2 && name[0] == 'k') {
        const int i = IndexDigit(name.substr(1), 10);
        if (i > 0) return DeviceReply::Number(s.codes[static_cast<std::size_t>(i - 1)]);
    }
    if (name == "p") return DeviceReply::Number(JoinRecords(s.partitions));
    if (name == "y") return DeviceReply::Number(Hex(s.sirenDuration, 2));
    if (name == "CA") return DeviceReply::Number(Hex(s.eventLimit, 2));
    if (name == "yc") return DeviceReply::Number(Flag(s.sirenOffOnCancel));
    if (name == "x") return DeviceReply::Number(Hex(s.exitButtonMask, 2));
    if (name == "z") return DeviceReply::Number(JoinRecords(s.zones));
    return DeviceReply::Refuse();
}

DeviceReply EmulatedPanel::Write(const std::string& name, const std::string& arg, PanelState& s) {
    long v = 0;
    bool flag = false;
    const auto ok = DeviceReply::Ok();
    if (name == "m") {
        if (arg == "0") {
            s.grandMode = false;
            return ok;
        }
        // Entering grand mode answers "^" as a value, giving "+AAAA:^OK\r\n".
        if (arg == "1") {
            s.grandMode = true;
            return DeviceReply::Text("^");
        }
        // Any other "m" value is refused here rather than tried against the later commands.
        return DeviceReply::Refuse();
    }
    if (name == "o") {
        if (!emu::ParseHex(arg, v)) return DeviceReply::Refuse();
        s.objectNumber = static_cast<int>(v);
        return ok;
    }
    if (name == "e") {
        // First digit 0 or 1 (control), second 0 to 3 (state).
        if (arg.size() != 2 || (arg[0] != '0' && arg[0] != '1') || arg[1] < '0' || arg[1] > '3')
            return DeviceReply::Refuse();
        s.outputsControl = arg[0] - '0';
        s.outputsState = arg[1] - '0';
        return ok;
    }
    if (name == "r" && ParseFlag(arg, flag)) {
        s.restartEvent = flag;
        return ok;
    }
    if (name == "b" && emu::ParseDec(arg, v) && v <= 1) {
        s.speedItem = static_cast<int>(v);
        return ok;
    }
    if (name == "FMW" && arg.size() == 4 && DigitsOnly(arg)) {
        s.masterKey = arg;
        return ok;
    }
    if (name == "c" && emu::ParseDec(arg, v) && v <= 2) {
        s.alarmButtons = static_cast<int>(v);
        return ok;
    }
    if (name == "yt" && ParseFlag(arg, flag)) {
        s.sirenOnPanic = flag;
        return ok;
    }
    // Exactly two hex digits are needed, so "bk=5" is refused.
    if (name == "bk" && arg.size() == 2 && emu::ParseHex(arg, v)) {
        s.keypadLockMinutes = static_cast<int>(v);
        return ok;
    }
    if (name == "AA" && emu::ParseHex(arg, v) && v <= 0xFF) {
        s.autotestHours = static_cast<int>(v);
        return ok;
    }
    // "t" + loop digit + threshold digit, value HEX3 (0..1023).
    if (name.size() == 3 && name[0] == 't' && name[1] >= '0' && name[1] <= '2' && name[2] >= '0' &&
        name[2] <= '4' && emu::ParseHex(arg, v) && v <= 1023) {
        s.thresholds[static_cast<std::size_t>(name[1] - '0')][static_cast<std::size_t>(name[2] - '0')] =
            static_cast<int>(v);
        return ok;
    }
    // Twenty hex digits, stored as text and read back unchanged by "M".
    if (name == "M" && arg.size() == 20 && emu::AllHex(arg)) {
        s.loopResistors = arg;
        return ok;
    }
    // On an older panel "k=" falls through to the final refusal, since "k" matches no later
    // branch.
    if (name == "k" && KeepsCodeCount(s) && emu::ParseHex(arg, v) && v <= 10) {
        s.codesCount = static_cast<int>(v);
        return ok;
    }
    if (name == "kB" && arg.size() == 7 && DigitsOnly(arg)) {
        s.programmingCode = arg.substr(0, 4);
        return ok;
    }
    // A "kB" write that failed its own checks also lands here and is refused, because B exceeds
    // 10.
    if (name.size() == 2 && name[0] == 'k') {
        const int i = IndexDigit(name.substr(1), 10);
        // A code is seven characters: four decimal digits, two hex digits, then 0 or 1.
        if (i > 0 && arg.size() == 7 && DigitsOnly(arg.substr(0, 4)) &&
            emu::AllHex(arg.substr(4, 2)) && (arg[6] == '0' || arg[6] == '1')) {
            s.codes[static_cast<std::size_t>(i - 1)] = arg;
            return ok;
        }
        return DeviceReply::Refuse();
    }
    if (name.size() == 2 && name[0] == 'p') {
        const int i = IndexDigit(name.substr(1), 6);
        // A partition record is seven decimal digits followed by two hex digits, with an index of
        // 1 to 6.
        if (i > 0 && arg.size() == 9 && DigitsOnly(arg.substr(0, 7)) && emu::AllHex(arg.substr(7))) {
            s.partitions[static_cast<std::size_t>(i - 1)] = arg;
            return ok;
        }
        return DeviceReply::Refuse();
    }
    if (name == "y" && emu::ParseHex(arg, v) && v <= 0xFF) {
        s.sirenDuration = static_cast<int>(v);
        return ok;
    }
    if (name == "CA" && emu::ParseHex(arg, v) && v <= 0xFF) {
        s.eventLimit = static_cast<int>(v);
        return ok;
    }
    if (name == "yc" && ParseFlag(arg, flag)) {
        s.sirenOffOnCancel = flag;
        return ok;
    }
    // At most 0x3F, six bits in the mask.
    if (name == "x" && emu::ParseHex(arg, v) && v <= 0x3F) {
        s.exitButtonMask = static_cast<int>(v);
        return ok;
    }
    if (name.size() == 2 && name[0] == 'z') {
        const int i = IndexDigit(name.substr(1), 6);
        // A zone record has eight characters; its first three must be decimal digits and its last
        // two hex digits.
        if (i > 0 && arg.size() == 8 && DigitsOnly(arg.substr(0, 3)) && emu::AllHex(arg.substr(6))) {
            s.zones[static_cast<std::size_t>(i - 1)] = arg;
            return ok;
        }
        return DeviceReply::Refuse();
    }
    return DeviceReply::Refuse();
}
