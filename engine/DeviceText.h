#pragma once

#include <QString>

#include <string_view>

// Text a device sent, as the program shows it. The devices speak Windows-1251: every byte is
// one character, Cyrillic and line noise alike, so nothing is lost or replaced and the text
// encodes back to the very bytes that arrived. A NUL byte is kept, not taken as the end.
QString DeviceText(std::string_view bytes);
