#pragma once

#include <cstdio>
#include <string>

// Small text helpers of the device emulator (kept local so the emulator does not depend on
// the code it tests).
namespace emu {

// Upper-case hexadecimal, zero-padded to at least `width` digits.
inline std::string Hex(long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lX", width, value);
    return buf;
}

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A whole text of 1..8 hexadecimal digits; false for anything else.
inline bool ParseHex(const std::string& s, long& out) {
    if (s.empty() || s.size() > 8) return false;
    long v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + d;
    }
    out = v;
    return true;
}

// A whole text of 1..9 decimal digits; false for anything else.
inline bool ParseDec(const std::string& s, long& out) {
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

inline bool AllHex(const std::string& s) {
    for (char c : s)
        if (HexDigit(c) < 0) return false;
    return true;
}

inline bool StartsWith(const std::string& s, const std::string& p) {
    return s.compare(0, p.size(), p) == 0;
}

}  // namespace emu
