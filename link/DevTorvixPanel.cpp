// The panel's settings commands: general settings, loops, codes, partitions and zones.
#include "link/DevTorvix.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "link/Hex.h"

namespace {

char flagChar(bool on) { return on ? '1' : '0'; }
bool isFlag(char c) { return c == '1'; }
bool isFlagChar(char c) { return c == '0' || c == '1'; }

// The largest ADC code of a loop threshold or level; three hexadecimal digits on the wire.
constexpr int kAdcMax = 1023;
// The partition mask of a code or of the EXIT button: six partitions.
constexpr int kPartitionMask = 0x3F;

// One decimal digit 0..max at pos; nothing otherwise.
std::optional<uint8_t> digitAt(const std::string& s, std::size_t pos, int max) {
    const auto v = DecFieldOf(s.substr(pos, 1), 1, max);
    return v ? std::optional<uint8_t>(static_cast<uint8_t>(*v)) : std::nullopt;
}

// Two hexadecimal digits at pos; nothing otherwise.
std::optional<uint8_t> hexByteAt(const std::string& s, std::size_t pos, int max = 0xFF) {
    const auto v = HexFieldOf(s.substr(pos, 2), 2, max);
    return v ? std::optional<uint8_t>(static_cast<uint8_t>(*v)) : std::nullopt;
}

// A setting of one byte in hexadecimal digits, as many as the device sends.
bool isByteText(const std::string& text) { return HexValueOf(text, 0xFF).has_value(); }

// A flag answer: exactly "0" or "1".
bool flagAnswer(const std::string& text, bool& on) {
    if (text != "0" && text != "1") return false;
    on = text == "1";
    return true;
}

// `N` ADC codes (0..1023) in hexadecimal digits, as many as the device sends for each.
template <std::size_t N>
bool adcFields(const TArrayOfString& f, std::array<int, N>& out) {
    std::array<int, N> read{};
    for (std::size_t k = 0; k < N; ++k) {
        const auto v = HexValueOf(f[k], kAdcMax);
        if (!v) return false;
        read[k] = *v;
    }
    out = read;
    return true;
}

std::string digit(int v) { return std::to_string(v); }

// Splits a multi-value answer at single blanks; false when it has fewer than `needed` fields.
bool fields(const std::string& text, std::size_t needed, TArrayOfString& out) {
    SplitBySet(text, " ", out);
    return out.size() >= needed;
}

}  // namespace

// --- general settings ---------------------------------------------------------------------

bool TDevTorvix::ReadOutputs(TOutputs& outputs) {
    std::string text;
    if (!QueryValue("e", text) || text.size() != 2) return false;
    // The control type 0 or 1, then the outputs' state digit: 0..3 is the state. Under the
    // automatic control any other digit leaves the state as it was (the page writes state 0
    // with the automatic control anyway); by AT commands the state is what the page shows and
    // writes back, and a digit beyond the four states is none of them.
    const auto control = digitAt(text, 0, 1);
    const auto stateDigit = digitAt(text, 1, 9);
    if (!control || !stateDigit) return false;
    const bool isState = *stateDigit <= 3;
    if (!isState && *control != 0) return false;
    outputs.Control = *control;
    if (isState) outputs.State = *stateDigit;
    return true;
}

bool TDevTorvix::WriteOutputs(const TOutputs& outputs) {
    return Command("e=" + digit(outputs.Control) + digit(outputs.State));
}

bool TDevTorvix::ReadRestartEvent(bool& on) {
    std::string text;
    return QueryValue("r", text) && flagAnswer(text, on);
}

bool TDevTorvix::WriteRestartEvent(bool on) { return Command(on ? "r=1" : "r=0"); }

bool TDevTorvix::ReadSpeed(uint8_t& item) {
    std::string text;
    // The speed list has two items: 0 for 19200, 1 for 115200 bit/s.
    const auto v = QueryValue("b", text) ? DecValueOf(text, 1) : std::nullopt;
    if (!v) return false;
    item = static_cast<uint8_t>(*v);
    return true;
}

bool TDevTorvix::WriteSpeed(uint8_t item) {
    std::string text;
    return Query("b=" + digit(item), text);
}

bool TDevTorvix::ReadMasterKey(std::string& key) {
    std::string text;
    if (!QueryValue("FMR", text, true)) return false;
    // Only a decimal number up to 9999, in as many digits as the device sends, is a key:
    // anything else taken for one would let the next write of the page put it on the device.
    const auto v = DecValueOf(text, 9999);
    if (!v) return false;
    key = std::to_string(*v);
    return true;
}

bool TDevTorvix::WriteMasterKey(const std::string& key) { return Command("FMW=" + key, true); }

bool TDevTorvix::ReadAlarmButtons(std::string& text) {
    // Instant, off, or hold for some seconds.
    return queryChecked("c", text, [](const std::string& a) { return DecFieldOf(a, 1, 2).has_value(); });
}

bool TDevTorvix::WriteAlarmButtons(int mode) { return Command("c=" + digit(mode)); }

bool TDevTorvix::ReadSirenOnPanic(bool& on) {
    std::string text;
    return QueryValue("yt", text) && flagAnswer(text, on);
}

bool TDevTorvix::WriteSirenOnPanic(bool on) { return Command(on ? "yt=1" : "yt=0"); }

bool TDevTorvix::ReadKeypadLock(std::string& text) {
    // 0 off, otherwise the lock time of 5..15 minutes the page offers; as many hexadecimal
    // digits as the panel sends.
    return queryChecked("bk", text, [](const std::string& a) {
        const auto minutes = HexValueOf(a, 15);
        return minutes && (*minutes == 0 || *minutes >= 5);
    });
}

bool TDevTorvix::WriteKeypadLock(bool on, int item) {
    return Command("bk=" + (on ? HexN(static_cast<uint32_t>(item + 5), 2) : std::string("00")));
}

bool TDevTorvix::ReadAutotestPeriod(std::string& text) {
    // The hours 0..23 of the page's list, in as many hexadecimal digits as the panel sends.
    return queryChecked("AA", text, [](const std::string& a) { return HexValueOf(a, 23).has_value(); });
}

bool TDevTorvix::WriteAutotestPeriod(const std::string& text) { return Command("AA=" + text); }

// --- loops --------------------------------------------------------------------------------

bool TDevTorvix::ReadLoopThresholds(uint8_t loop, std::array<int, 5>& values) {
    std::string text;
    TArrayOfString f;
    return QueryValue("t" + HexN(loop - 1u, 1), text) && fields(text, 5, f) && adcFields(f, values);
}

bool TDevTorvix::WriteLoopThresholds(uint8_t loop, const std::array<int, 5>& values) {
    std::array<bool, 5> all;
    all.fill(true);
    return WriteLoopThresholds(loop, values, all);
}

bool TDevTorvix::WriteLoopThresholds(uint8_t loop, const std::array<int, 5>& values, const std::array<bool, 5>& send) {
    const std::string prefix = "t" + HexN(loop - 1u, 1);
    std::vector<std::string> commands;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (send[k]) commands.push_back(prefix + digit(static_cast<int>(k)) + "=" + HexN(static_cast<uint32_t>(values[k]), 3));
    return SendInOrder(commands);
}

bool TDevTorvix::ReadLoopResistors(std::string& text) {
    // Ten bytes as twenty hexadecimal digits.
    return queryChecked("M", text, [](const std::string& a) {
        if (a.size() != 20) return false;
        for (std::size_t at = 0; at < a.size(); at += 2)
            if (!hexByteAt(a, at)) return false;
        return true;
    });
}

bool TDevTorvix::WriteLoopResistors(const std::string& text) { return Command("M=" + text); }

bool TDevTorvix::ReadLoopLevels(std::array<int, 3>& levels) {
    std::string text;
    TArrayOfString f;
    return QueryValue("a", text) && fields(text, 3, f) && adcFields(f, levels);
}

// --- user codes ---------------------------------------------------------------------------

bool TDevTorvix::ReadCodes(int& count, TCodes& codes, std::string& programmingCode) {
    int n = 0;
    std::string programming;
    if (!ReadCodeCount(n) || !ReadProgrammingCode(programming)) return false;
    count = n;
    programmingCode = programming;
    for (int i = 1; i <= count; ++i)
        if (!ReadCode(i, codes[static_cast<std::size_t>(i - 1)])) return false;
    return true;
}

bool TDevTorvix::ReadCodeCount(int& count) {
    std::string text;
    // The panel keeps at most ten codes.
    const auto n = QueryValue("k", text) ? HexValueOf(text, 10) : std::nullopt;
    if (!n) return false;
    count = *n;
    return true;
}

bool TDevTorvix::ReadProgrammingCode(std::string& code) {
    std::string text;
    // The code is the answer's first four characters, four decimal digits; what follows them
    // (the panel sends "000" or other characters) is not part of it.
    if (!QueryValue("kB", text) || text.size() < 4 || !DecFieldOf(text.substr(0, 4), 4, 9999)) return false;
    code = text.substr(0, 4);
    return true;
}

bool TDevTorvix::ReadCode(int i, TCode& code) {
    std::string text;
    if (!QueryValue("k" + HexN(static_cast<uint32_t>(i), 1), text) || text.size() != 7) return false;
    // Four decimal digits, the partition mask, the duress flag.
    const auto mask = hexByteAt(text, 4, kPartitionMask);
    if (!DecFieldOf(text.substr(0, 4), 4, 9999) || !mask || !isFlagChar(text[6])) return false;
    TCode read;
    read.Code = text.substr(0, 4);
    for (std::size_t j = 0; j < read.Partitions.size(); ++j) read.Partitions[j] = (*mask >> j) & 1;
    read.Duress = isFlag(text[6]);
    code = read;
    return true;
}

bool TDevTorvix::WriteCodes(const TCodes& codes, const std::string& programmingCode, int count,
                            bool hasCount) {
    std::vector<std::string> commands{ProgrammingCodeCommand(programmingCode)};
    for (std::string& command : CodeEntryCommands(codes, count, hasCount)) commands.push_back(std::move(command));
    return SendInOrder(commands);
}

bool TDevTorvix::WriteProgrammingCode(const std::string& programmingCode) {
    return SendInOrder({ProgrammingCodeCommand(programmingCode)});
}

bool TDevTorvix::WriteCodeEntries(const TCodes& codes, int count, bool hasCount) {
    return SendInOrder(CodeEntryCommands(codes, count, hasCount));
}

std::string TDevTorvix::ProgrammingCodeCommand(const std::string& programmingCode) {
    return "kB=" + programmingCode + "000";
}

std::vector<std::string> TDevTorvix::CodeEntryCommands(const TCodes& codes, int count, bool hasCount) {
    std::vector<std::string> commands;
    if (hasCount) commands.push_back("k=" + HexN(static_cast<uint32_t>(count), 1));
    // A count beyond the ten codes the panel keeps cannot be written.
    const int last = hasCount ? std::min(count, static_cast<int>(codes.size())) : 10;
    for (int i = 1; i <= last; ++i) {
        const TCode& code = codes[static_cast<std::size_t>(i - 1)];
        unsigned mask = 0;
        for (std::size_t j = 0; j < code.Partitions.size(); ++j)
            if (code.Partitions[j]) mask |= 1u << j;
        commands.push_back("k" + HexN(static_cast<uint32_t>(i), 1) + "=" + code.Code + HexN(mask, 2) + flagChar(code.Duress));
    }
    return commands;
}

// --- partitions ---------------------------------------------------------------------------

bool TDevTorvix::ReadPartitions(TPartitions& partitions) {
    std::string text;
    TArrayOfString f;
    if (!QueryValue("p", text) || !fields(text, 6, f)) return false;
    TPartitions read;
    for (std::size_t i = 0; i < 6; ++i) {
        // The state 0..2, six flags, the exit delay in two hexadecimal digits.
        const std::string& r = f[i];
        if (r.size() != 9) return false;
        const auto state = digitAt(r, 0, 2);
        const auto delay = hexByteAt(r, 7);
        if (!state || !delay || !std::all_of(r.begin() + 1, r.begin() + 7, isFlagChar)) return false;
        TPartition& p = read[i];
        p.State = *state;
        p.Quick1 = isFlag(r[1]);
        p.Quick2 = isFlag(r[2]);
        p.Empty = isFlag(r[3]);
        p.Siren = isFlag(r[4]);
        p.Hours24 = isFlag(r[5]);
        p.Fire = isFlag(r[6]);
        p.ExitDelay = *delay;
    }
    partitions = read;
    return true;
}

bool TDevTorvix::WritePartitions(const TPartitions& partitions) {
    std::array<bool, 6> all;
    all.fill(true);
    return WritePartitions(partitions, all);
}

bool TDevTorvix::WritePartitions(const TPartitions& partitions, const std::array<bool, 6>& send) {
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        if (!send[i]) continue;
        const TPartition& p = partitions[i];
        std::string rec = digit(p.State);
        for (bool flag : {p.Quick1, p.Quick2, p.Empty, p.Siren, p.Hours24, p.Fire}) rec += flagChar(flag);
        rec += HexN(p.ExitDelay, 2);
        commands.push_back("p" + HexN(i + 1, 1) + "=" + rec);
    }
    return SendInOrder(commands);
}

bool TDevTorvix::ReadSirenDuration(std::string& text) { return queryChecked("y", text, isByteText); }

bool TDevTorvix::WriteSirenDuration(const std::string& text) {
    return Command("y=" + DecimalTextToHex(text, 2));
}

bool TDevTorvix::ReadEventLimit(std::string& text) { return queryChecked("CA", text, isByteText); }

bool TDevTorvix::WriteEventLimit(const std::string& text) {
    return Command("CA=" + DecimalTextToHex(text, 2));
}

bool TDevTorvix::ReadSirenOffOnCancel(bool& on) {
    std::string text;
    return QueryValue("yc", text) && flagAnswer(text, on);
}

bool TDevTorvix::WriteSirenOffOnCancel(bool on) { return Command(on ? "yc=1" : "yc=0"); }

bool TDevTorvix::ReadExitButtonPartitions(std::array<bool, 6>& flags) {
    std::string text;
    const auto mask = QueryValue("x", text) ? HexValueOf(text, kPartitionMask) : std::nullopt;
    if (!mask) return false;
    for (std::size_t j = 0; j < flags.size(); ++j) flags[j] = (*mask >> j) & 1;
    return true;
}

bool TDevTorvix::WriteExitButtonPartitions(const std::array<bool, 6>& flags) {
    unsigned mask = 0;
    for (std::size_t j = 0; j < flags.size(); ++j)
        if (flags[j]) mask |= 1u << j;
    return Command("x=" + HexN(mask, 2));
}

// --- zones --------------------------------------------------------------------------------

bool TDevTorvix::ReadZones(TZones& zones) {
    std::string text;
    TArrayOfString f;
    if (!QueryValue("z", text) || !fields(text, 6, f)) return false;
    TZones read;
    for (std::size_t i = 0; i < 6; ++i) {
        // The state 0..2, the normal state 0..1, the partition 1..6 (0 for a zone without
        // one), the three hexadecimal characters of the event code, the delay.
        const std::string& r = f[i];
        if (r.size() != 8) return false;
        const auto state = digitAt(r, 0, 2);
        const auto norm = digitAt(r, 1, 1);
        const auto partition = digitAt(r, 2, 6);
        const auto delay = hexByteAt(r, 6);
        if (!state || !norm || !partition || !delay || !HexFieldOf(r.substr(3, 3), 3, 0xFFF)) return false;
        TZone& z = read[i];
        z.State = *state;
        z.Norm = *norm;
        z.Partition = *partition;
        z.Code = r.substr(3, 3);
        z.Delay = *delay;
    }
    zones = read;
    return true;
}

bool TDevTorvix::WriteZones(const TZones& zones) {
    std::array<bool, 6> all;
    all.fill(true);
    return WriteZones(zones, all);
}

bool TDevTorvix::WriteZones(const TZones& zones, const std::array<bool, 6>& send) {
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (!send[i]) continue;
        const TZone& z = zones[i];
        commands.push_back("z" + HexN(i + 1, 1) + "=" + digit(z.State) + digit(z.Norm) + digit(z.Partition) + z.Code +
                           HexN(z.Delay, 2));
    }
    return SendInOrder(commands);
}
