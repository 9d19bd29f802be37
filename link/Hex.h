#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Number encodings of the device protocol.

// Upper-case hexadecimal, zero-padded to at least `digits` digits.
std::string HexN(uint64_t value, int digits);

// Reads a hexadecimal field (either letter case); empty or any other character raises EConvertError.
int64_t HexFieldToInt(const std::string& field);

// Reads a decimal integer field (optional sign); anything else raises EConvertError.
int64_t DecFieldToInt(const std::string& field);

// A device field of exactly `digits` hexadecimal digits (either letter case) whose value is at
// most `max`; nothing for any other text (a sign, a blank, a digit more or less, a larger value).
std::optional<int> HexFieldOf(const std::string& field, std::size_t digits, int max);

// The same for a field of exactly `digits` decimal digits (no sign).
std::optional<int> DecFieldOf(const std::string& field, std::size_t digits, int max);

// A device value whose width the device does not fix: one or more hexadecimal digits (either
// letter case, leading zeros allowed) whose value is at most `max`; nothing for any other text.
std::optional<int> HexValueOf(const std::string& field, int max);

// The same for one or more decimal digits (no sign).
std::optional<int> DecValueOf(const std::string& field, int max);

// A decimal text written as HexN(value, digits); a text that is not a non-negative decimal
// number raises EConvertError.
std::string DecimalTextToHex(const std::string& text, int digits);

// Removes leading and trailing blanks and control characters (bytes up to 32).
std::string TrimText(const std::string& s);

// Upper-case ASCII fold.
std::string UpperAscii(std::string s);
