#pragma once

#include <string>
#include <string_view>
#include <vector>

using TArrayOfString = std::vector<std::string>;

// Splits `s` at every character of `delimiters` and at every NUL; empty fields are kept, an
// empty `s` gives no fields.
void SplitBySet(const std::string& s, std::string_view delimiters, TArrayOfString& fields);
