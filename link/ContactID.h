#pragma once

#include <string>

// One 16-character Contact ID message as the module stores it.
struct TContactID {
    std::string Text;
};

TContactID ContactIdFromString(const std::string& s);
std::string ContactIdText(const TContactID& msg);
std::string ContactIdToString(TContactID msg);
bool ContactIdCharsValid(const std::string& s);
// Raises EConvertError for a non-hexadecimal character among the first fifteen.
bool ContactIdChecksumValid(const TContactID& msg);
std::string ContactIdAccount(const TContactID& msg);
std::string ContactIdEventCode(const TContactID& msg);
std::string ContactIdPartition(const TContactID& msg);
std::string ContactIdZone(const TContactID& msg);
