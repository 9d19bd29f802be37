// The panel's settings commands: general settings, loops, codes, partitions and zones.
#include "link/DevTorvix.h"

#include "link/ConvertError.h"
#include "link/Hex.h"

namespace {

char flagChar(bool on) { return on ? '1' : '0'; }
bool isFlag(char c) { return c == '1'; }

// One decimal digit as a number; anything else raises EConvertError.
uint8_t digitAt(const std::string& s, std::size_t pos) {
    return static_cast<uint8_t>(DecFieldToInt(s.substr(pos, 1)));
}

uint8_t hexByteAt(const std::string& s, std::size_t pos) {
    return static_cast<uint8_t>(HexFieldToInt(s.substr(pos, 2)));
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
    if (!Query("e", text) || text.size() < 2) return false;
    const uint8_t state = digitAt(text, 1);
    outputs.Control = text[0] == '0' ? 0 : 1;
    if (state <= 3) outputs.State = state;
    return true;
}

bool TDevTorvix::WriteOutputs(const TOutputs& outputs) {
    return Command("e=" + digit(outputs.Control) + digit(outputs.State));
}

bool TDevTorvix::ReadRestartEvent(bool& on) {
    std::string text;
    if (!Query("r", text)) return false;
    on = text == "1";
    return true;
}

bool TDevTorvix::WriteRestartEvent(bool on) { return Command(on ? "r=1" : "r=0"); }

bool TDevTorvix::ReadSpeed(uint8_t& item) {
    std::string text;
    if (!Query("b", text)) return false;
    item = static_cast<uint8_t>(DecFieldToInt(text));
    return true;
}

bool TDevTorvix::WriteSpeed(uint8_t item) {
    std::string text;
    return Query("b=" + digit(item), text);
}

bool TDevTorvix::ReadMasterKey(std::string& key) {
    std::string text;
    if (!Query("FMR", text, true)) return false;
    // An answer without a number (a garbled line, no terminator) is no key: taking it for
    // "0000" would let the next write of the page put that key on the device.
    try {
        key = std::to_string(DecFieldToInt(text));
    } catch (const EConvertError&) {
        return false;
    }
    return true;
}

bool TDevTorvix::WriteMasterKey(const std::string& key) { return Command("FMW=" + key, true); }

bool TDevTorvix::ReadAlarmButtons(std::string& text) { return Query("c", text); }

bool TDevTorvix::WriteAlarmButtons(int mode) { return Command("c=" + digit(mode)); }

bool TDevTorvix::ReadSirenOnPanic(bool& on) {
    std::string text;
    const bool ok = Query("yt", text);
    on = ok && TrimText(text) == "1";
    return ok;
}

bool TDevTorvix::WriteSirenOnPanic(bool on) { return Command(on ? "yt=1" : "yt=0"); }

bool TDevTorvix::ReadKeypadLock(std::string& text) { return Query("bk", text); }

bool TDevTorvix::WriteKeypadLock(bool on, int item) {
    return Command("bk=" + (on ? HexN(static_cast<uint32_t>(item + 5), 2) : std::string("00")));
}

bool TDevTorvix::ReadAutotestPeriod(std::string& text) { return Query("AA", text); }

bool TDevTorvix::WriteAutotestPeriod(const std::string& text) { return Command("AA=" + text); }

// --- loops --------------------------------------------------------------------------------

bool TDevTorvix::ReadLoopThresholds(uint8_t loop, std::array<int, 5>& values) {
    std::string text;
    TArrayOfString f;
    if (!Query("t" + HexN(loop - 1u, 1), text) || !fields(text, 5, f)) return false;
    std::array<int, 5> read{};
    for (std::size_t k = 0; k < read.size(); ++k) read[k] = static_cast<int>(HexFieldToInt(f[k]));
    values = read;
    return true;
}

bool TDevTorvix::WriteLoopThresholds(uint8_t loop, const std::array<int, 5>& values) {
    std::array<bool, 5> all;
    all.fill(true);
    return WriteLoopThresholds(loop, values, all);
}

bool TDevTorvix::WriteLoopThresholds(uint8_t loop, const std::array<int, 5>& values, const std::array<bool, 5>& send) {
    const std::string prefix = "t" + HexN(loop - 1u, 1);
    for (std::size_t k = 0; k < values.size(); ++k)
        if (send[k] && !Command(prefix + digit(static_cast<int>(k)) + "=" +
                     HexN(static_cast<uint32_t>(values[k]), 3)))
            return false;
    return true;
}

bool TDevTorvix::ReadLoopResistors(std::string& text) { return Query("M", text); }

bool TDevTorvix::WriteLoopResistors(const std::string& text) { return Command("M=" + text); }

bool TDevTorvix::ReadLoopLevels(std::array<int, 3>& levels) {
    std::string text;
    TArrayOfString f;
    if (!Query("a", text) || !fields(text, 3, f)) return false;
    std::array<int, 3> read{};
    for (std::size_t k = 0; k < read.size(); ++k) read[k] = static_cast<int>(HexFieldToInt(f[k]));
    levels = read;
    return true;
}

// --- user codes ---------------------------------------------------------------------------

bool TDevTorvix::ReadCodes(int& count, TCodes& codes, std::string& programmingCode) {
    std::string text;
    if (!Query("k", text)) return false;
    try {
        const int64_t n = HexFieldToInt(text);
        count = n < 0 || n > 10 ? 10 : static_cast<int>(n);
    } catch (const EConvertError&) {
        count = 10;
    }
    if (!Query("kB", text)) return false;
    programmingCode = text.substr(0, 4);
    for (int i = 1; i <= count; ++i) {
        if (!Query("k" + HexN(static_cast<uint32_t>(i), 1), text) || text.size() < 7) return false;
        TCode code;
        code.Code = text.substr(0, 4);
        const uint8_t mask = hexByteAt(text, 4);
        for (std::size_t j = 0; j < code.Partitions.size(); ++j) code.Partitions[j] = (mask >> j) & 1;
        code.Duress = isFlag(text[6]);
        codes[static_cast<std::size_t>(i - 1)] = code;
    }
    return true;
}

bool TDevTorvix::WriteCodes(const TCodes& codes, const std::string& programmingCode, int count,
                            bool hasCount) {
    if (!Command("kB=" + programmingCode + "000")) return false;
    if (hasCount && !Command("k=" + HexN(static_cast<uint32_t>(count), 1))) return false;
    // A count beyond the ten codes the panel keeps cannot be written.
    const int last = hasCount ? std::min(count, static_cast<int>(codes.size())) : 10;
    for (int i = 1; i <= last; ++i) {
        const TCode& code = codes[static_cast<std::size_t>(i - 1)];
        unsigned mask = 0;
        for (std::size_t j = 0; j < code.Partitions.size(); ++j)
            if (code.Partitions[j]) mask |= 1u << j;
        if (!Command("k" + HexN(static_cast<uint32_t>(i), 1) + "=" + code.Code + HexN(mask, 2) +
                     flagChar(code.Duress)))
            return false;
    }
    return true;
}

// --- partitions ---------------------------------------------------------------------------

bool TDevTorvix::ReadPartitions(TPartitions& partitions) {
    std::string text;
    TArrayOfString f;
    if (!Query("p", text) || !fields(text, 6, f)) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (f[i].size() < 9) return false;
    TPartitions read;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string& r = f[i];
        TPartition& p = read[i];
        p.State = digitAt(r, 0);
        p.Quick1 = isFlag(r[1]);
        p.Quick2 = isFlag(r[2]);
        p.Empty = isFlag(r[3]);
        p.Siren = isFlag(r[4]);
        p.Hours24 = isFlag(r[5]);
        p.Fire = isFlag(r[6]);
        p.ExitDelay = hexByteAt(r, 7);
    }
    partitions = read;
    return true;
}

bool TDevTorvix::WritePartitions(const TPartitions& partitions) {
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        const TPartition& p = partitions[i];
        std::string rec = digit(p.State);
        for (bool flag : {p.Quick1, p.Quick2, p.Empty, p.Siren, p.Hours24, p.Fire}) rec += flagChar(flag);
        rec += HexN(p.ExitDelay, 2);
        if (!Command("p" + HexN(i + 1, 1) + "=" + rec)) return false;
    }
    return true;
}

bool TDevTorvix::ReadSirenDuration(std::string& text) { return Query("y", text); }

bool TDevTorvix::WriteSirenDuration(const std::string& text) {
    return Command("y=" + DecimalTextToHex(text, 2));
}

bool TDevTorvix::ReadEventLimit(std::string& text) { return Query("CA", text); }

bool TDevTorvix::WriteEventLimit(const std::string& text) {
    return Command("CA=" + DecimalTextToHex(text, 2));
}

bool TDevTorvix::ReadSirenOffOnCancel(bool& on) {
    std::string text;
    const bool ok = Query("yc", text);
    on = ok && TrimText(text) == "1";
    return ok;
}

bool TDevTorvix::WriteSirenOffOnCancel(bool on) { return Command(on ? "yc=1" : "yc=0"); }

bool TDevTorvix::ReadExitButtonPartitions(std::array<bool, 6>& flags) {
    std::string text;
    if (!Query("x", text)) return false;
    const int64_t mask = HexFieldToInt(text);
    for (std::size_t j = 0; j < flags.size(); ++j) flags[j] = (mask >> j) & 1;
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
    if (!Query("z", text) || !fields(text, 6, f)) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (f[i].size() < 8) return false;
    TZones read;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string& r = f[i];
        TZone& z = read[i];
        z.State = digitAt(r, 0);
        z.Norm = digitAt(r, 1);
        z.Partition = digitAt(r, 2);
        z.Code = r.substr(3, 3);
        z.Delay = hexByteAt(r, 6);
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
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (!send[i]) continue;
        const TZone& z = zones[i];
        const std::string rec = digit(z.State) + digit(z.Norm) + digit(z.Partition) + z.Code +
                                HexN(z.Delay, 2);
        if (!Command("z" + HexN(i + 1, 1) + "=" + rec)) return false;
    }
    return true;
}
