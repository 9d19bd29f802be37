/*
 * Wraps a Contact ID message's text and reads it: a character check, a checksum over the first
 * sixteen characters, and fields cut from fixed positions of the text.
 */
#include "link/ContactID.h"

#include "link/ConvertError.h"
#include "link/Hex.h"

TContactID ContactIdFromString(const std::string& s) { return TContactID{s}; }

std::string ContactIdText(const TContactID& msg) { return msg.Text; }

std::string ContactIdToString(TContactID msg) { return std::move(msg.Text); }

bool ContactIdCharsValid(const std::string& s) {
    for (char c : s) {
        const bool ok = c == '+' || c == ',' || c == '/' || (c >= '0' && c <= '9') || c == ':' ||
                        c == '>' || (c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

bool ContactIdChecksumValid(const TContactID& msg) {
    const std::string& t = msg.Text;
    // Shorter texts fail before any digit is read.
    if (t.size() < 16) return false;
    int sum = 0;
    // Example: digits summing to 47 give 47 % 15 = 2, so check 13, and the sixteenth character
    // must be 'd' or 'D'; a sum divisible by 15 expects 'f'.
    for (int i = 0; i < 15; ++i) {
        // Each digit counts its value, except that '0' counts ten (as 'A' does).
        const int v = static_cast<int>(HexFieldToInt(std::string(1, t[i])));
        sum += v == 0 ? 10 : v;
    }
    const int check = 15 - sum % 15;  // 1..15
    const char expected = "0123456789abcdef"[check];
    char last = t[15];
    if (last >= 'A' && last <= 'Z') last = static_cast<char>(last - 'A' + 'a');
    return last == expected;
}

namespace {
std::string part(const std::string& t, std::string::size_type from, std::string::size_type count) {
    // A start past the end gives an empty field rather than an exception; a text that ends inside
    // the field gives a shortened one.
    return from < t.size() ? t.substr(from, count) : std::string();
}
}  // namespace

std::string ContactIdAccount(const TContactID& msg) { return part(msg.Text, 0, 4); }
std::string ContactIdEventCode(const TContactID& msg) { return part(msg.Text, 7, 3); }
std::string ContactIdPartition(const TContactID& msg) { return part(msg.Text, 10, 2); }
std::string ContactIdZone(const TContactID& msg) { return part(msg.Text, 12, 3); }
