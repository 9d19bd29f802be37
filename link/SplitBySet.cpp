/*
 * Cuts a string into fields at each delimiter character or NUL, empty fields included.
 */
#include "link/SplitBySet.h"

void SplitBySet(const std::string& s, std::string_view delimiters, TArrayOfString& fields) {
    fields.clear();
    if (s.empty()) return;
    std::string::size_type start = 0;
    // Running to size() emits the last field, so "a," gives "a" and "".
    for (std::string::size_type i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '\0' || delimiters.find(s[i]) != std::string_view::npos) {
            fields.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
}
