#pragma once

#include <cstdint>
#include <string>

// Number encodings of the device protocol.

// Upper-case hexadecimal, zero-padded to at least `digits` digits.
std::string HexN(uint64_t value, int digits);

// Reads a hexadecimal field (either letter case); empty or any other character raises EConvertError.
int64_t HexFieldToInt(const std::string& field);

// Reads a decimal integer field (optional sign); anything else raises EConvertError.
int64_t DecFieldToInt(const std::string& field);

// A decimal text written as HexN(value, digits); a text that is not a non-negative decimal
// number raises EConvertError.
std::string DecimalTextToHex(const std::string& text, int digits);

// Removes leading and trailing blanks and control characters (bytes up to 32).
std::string TrimText(const std::string& s);

// Upper-case ASCII fold.
std::string UpperAscii(std::string s);
