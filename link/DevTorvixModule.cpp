// The RS-485 module's list commands: the connected devices, their network numbers and the
// link-loss event code.
#include "link/DevTorvix.h"

#include "link/Hex.h"

bool TDevTorvix::ReadNetworkCount(int& count) {
    std::string text;
    // A count up to FF, the most the two digits of its write carry; in as many hexadecimal
    // digits as the module sends.
    const auto n = QueryValue("k", text) ? HexValueOf(text, 0xFF) : std::nullopt;
    if (!n) return false;
    count = *n;
    return true;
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
        // Without the terminator ParseReply gives no text, which is no number.
        if (HexFieldOf(number, 4, 0xFFFF)) return true;
    }
    return false;
}

bool TDevTorvix::WriteNetworkNumber(int index, const std::string& number) {
    std::string text;
    return Query("K" + HexN(static_cast<uint32_t>(index), 2) + "=" + number, text);
}

bool TDevTorvix::ReadLinkLossCode(std::string& text) {
    // The qualifier digit, then the three hexadecimal characters of the event code.
    return queryChecked("AF", text, [](const std::string& a) {
        return a.size() == 4 && DecFieldOf(a.substr(0, 1), 1, 9) && HexFieldOf(a.substr(1), 3, 0xFFF);
    });
}

bool TDevTorvix::WriteLinkLossCode(const std::string& text) { return Command("AF=" + text); }
