/*
 * Converts between integers and the protocol's text fields. HexN writes padded upper-case
 * hexadecimal. The *FieldToInt readers raise EConvertError on bad text, while the *FieldOf and
 * *ValueOf readers return nothing. Fixed-width fields check their length first, then share one
 * digit loop with the free-width readers.
 */
#include "link/Hex.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "link/ConvertError.h"

std::string HexN(uint64_t value, int digits) {
    char buf[32];
    // The width is clamped to 0..16, and a 64-bit value has at most 16 hex digits, so the text
    // fits buf. The width is only a minimum: HexN(0x123, 2) gives "123".
    std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(digits, 0, 16),
                  static_cast<unsigned long long>(value));
    return buf;
}

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

[[noreturn]] void notANumber(const std::string& field, const char* kind) {
    throw EConvertError("'" + field + "' is not a valid " + kind + " value");
}

}  // namespace

int64_t HexFieldToInt(const std::string& field) {
    if (field.empty()) notANumber(field, "hexadecimal");
    uint64_t value = 0;
    for (char c : field) {
        const int d = hexDigitValue(c);
        if (d < 0) notANumber(field, "hexadecimal");
        // This stops a further shift from passing INT64_MAX. For "8000000000000000", the value
        // after 15 digits is 2^59, which exceeds INT64_MAX>>4 = 2^59-1, so the field is rejected.
        if (value > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) >> 4))
            notANumber(field, "hexadecimal");
        value = (value << 4) | static_cast<uint64_t>(d);
    }
    return static_cast<int64_t>(value);
}

int64_t DecFieldToInt(const std::string& field) {
    const char* first = field.data();
    const char* last = first + field.size();
    // from_chars takes a leading '-' but not '+'.
    if (first != last && *first == '+') {
        ++first;
        // Without this check, "+-5" would reach from_chars as "-5" and parse as -5.
        if (first != last && *first == '-') notANumber(field, "integer");
    }
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The end check rejects trailing text such as "12a". An empty field fails with an errc.
    if (ec != std::errc() || end != last) notANumber(field, "integer");
    return value;
}

namespace {

// One or more digits of `base` whose value is at most `max` (0 <= max); any length, since
// the reading stops as soon as the value passes `max`.
std::optional<int> valueOf(const std::string& field, int max, int base) {
    if (field.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : field) {
        const int d = hexDigitValue(c);
        if (d < 0 || d >= base) return std::nullopt;
        // The value never exceeds max (an int) before this step, so int64 cannot overflow. In
        // HexValueOf("100", 0xFF), the third digit gives 256 and the field is rejected.
        value = value * base + d;
        if (value > max) return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<int> fieldOf(const std::string& field, std::size_t digits, int max, int base) {
    if (field.size() != digits || digits == 0) return std::nullopt;
    return valueOf(field, max, base);
}

}  // namespace

std::optional<int> HexFieldOf(const std::string& field, std::size_t digits, int max) {
    return fieldOf(field, digits, max, 16);
}

std::optional<int> DecFieldOf(const std::string& field, std::size_t digits, int max) {
    return fieldOf(field, digits, max, 10);
}

std::optional<int> HexValueOf(const std::string& field, int max) { return valueOf(field, max, 16); }

std::optional<int> DecValueOf(const std::string& field, int max) { return valueOf(field, max, 10); }

std::string DecimalTextToHex(const std::string& text, int digits) {
    const int64_t value = DecFieldToInt(text);
    // "+7" is accepted here, and "-5" is rejected.
    if (value < 0) notANumber(text, "non-negative");
    return HexN(static_cast<uint64_t>(value), digits);
}

std::string TrimText(const std::string& s) {
    const auto keep = [](char c) { return static_cast<unsigned char>(c) > 32; };
    const auto b = std::find_if(s.begin(), s.end(), keep);
    const auto e = std::find_if(s.rbegin(), s.rend(), keep).base();
    // For a string of only blanks, b is not below e, so an empty string is returned.
    return b < e ? std::string(b, e) : std::string();
}

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
