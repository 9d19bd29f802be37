// The RS-485 module's list commands: the connected devices, their network numbers and the
// link-loss event code.
#include "link/DevTorvix.h"

#include "link/ConvertError.h"
#include "link/Hex.h"

bool TDevTorvix::ReadNetworkCount(int& count) {
    count = 0;
    std::string text;
    const bool ok = Query("k", text);
    if (ok) {
        try {
            count = static_cast<int>(HexFieldToInt(text));
        } catch (const EConvertError&) {
            count = 0;
        }
    }
    return ok;
}

bool TDevTorvix::WriteNetworkCount(const std::string& text) {
    return Command("k=" + DecimalTextToHex(text, 2));
}

bool TDevTorvix::ReadNetworkNumber(int index, std::string& number) {
    const std::string command = "K" + HexN(static_cast<uint32_t>(index), 2);
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string answer;
        if (!own('+', command, answer, 1, 500, true)) {
            number = answer;
            continue;
        }
        ParseReply(answer, number);
        if (number.size() != 4) continue;
        try {
            HexFieldToInt(number);
            return true;
        } catch (const EConvertError&) {
        }
    }
    return false;
}

bool TDevTorvix::WriteNetworkNumber(int index, const std::string& number) {
    std::string text;
    return Query("K" + HexN(static_cast<uint32_t>(index), 2) + "=" + number, text);
}

bool TDevTorvix::ReadLinkLossCode(std::string& text) { return Query("AF", text); }

bool TDevTorvix::WriteLinkLossCode(const std::string& text) { return Command("AF=" + text); }
