#include "link/DevTorvix.h"

#include "link/ComPortWorker.h"
#include "link/ConvertError.h"
#include "link/Hex.h"

std::string TDevTorvix::DefaultMasterKey = "9471";

namespace {
constexpr const char* kTerminator = "OK";
bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }
}  // namespace

TDevTorvix::TDevTorvix(int objectNumber, TComPortWorker* worker)
    : Worker(worker), ObjectNumber(objectNumber) {}

// --- frame and primitives ---------------------------------------------------------------

void TDevTorvix::BuildFrame(const std::string& command, std::string& frame) const {
    frame = "+" + HexN(static_cast<uint32_t>(Address()), 4) + command + "\r";
}

void TDevTorvix::BuildFramePct(const std::string& command, std::string& frame) const {
    frame = "%" + HexN(static_cast<uint32_t>(Address()), 4) + command + "\r";
}

void TDevTorvix::ParseReply(const std::string& answer, std::string& text) {
    const auto colon = answer.find(':');
    const std::string body = colon == std::string::npos ? answer : answer.substr(colon + 1);
    const auto ok = body.find(kTerminator);
    text = ok == std::string::npos ? std::string() : TrimText(body.substr(0, ok));
}

bool TDevTorvix::own(char lead, const std::string& command, std::string& answer, int tries,
                     int timeoutMs, bool log, bool hideKey) {
    answer.clear();
    if (!Worker) return false;
    std::string frame;
    if (lead == '%')
        BuildFramePct(command, frame);
    else
        BuildFrame(command, frame);
    const bool result = Worker->SendReceive(frame, answer, kTerminator, tries, timeoutMs, false, log, hideKey);
    const auto assign = command.find('=');
    if (OnWriteNotTaken && assign != std::string::npos && !contains(UpperAscii(answer), kTerminator))
        OnWriteNotTaken(hideKey ? command.substr(0, assign + 1) + std::string(command.size() - assign - 1, '*') : command,
                        !answer.empty());
    return result;
}

bool TDevTorvix::Query(const std::string& command, std::string& text, bool hideKey) {
    std::string answer;
    const bool ok = own('+', command, answer, 3, 500, true, hideKey);
    if (ok)
        ParseReply(answer, text);
    else
        text = answer;
    return ok;
}

bool TDevTorvix::QueryValue(const std::string& command, std::string& text, bool hideKey) {
    std::string answer;
    // The worker's terminator test: the two letters anywhere, in any letter case.
    if (!own('+', command, answer, 3, 500, true, hideKey) || !contains(UpperAscii(answer), kTerminator))
        return false;
    ParseReply(answer, text);
    return true;
}

bool TDevTorvix::Command(const std::string& command, bool hideKey) {
    std::string answer;
    return own('+', command, answer, 3, 500, true, hideKey);
}

bool TDevTorvix::SendInOrder(const std::vector<std::string>& commands) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::string answer;
        own('+', commands[i], answer, 3, 500, true);
        if (contains(UpperAscii(answer), kTerminator)) continue;
        // The device did not take it (it has been told to OnWriteNotTaken): the rest stays unsent.
        if (OnWriteSkipped)
            for (std::size_t j = i + 1; j < commands.size(); ++j) OnWriteSkipped(commands[j]);
        return false;
    }
    return true;
}

bool TDevTorvix::CommandPct(const std::string& command) {
    std::string answer;
    return own('%', command, answer, 3, 500, true);
}

bool TDevTorvix::QueryLong(const std::string& command, std::string& answer) {
    return own('+', command, answer, 1, 4500, true);
}

bool TDevTorvix::BootQuery(const std::string& command, std::string& answer, bool log) {
    return own('+', command, answer, 1, 2500, log);
}

bool TDevTorvix::EraseQuery(const std::string& command, std::string& answer, bool log) {
    return own('+', command, answer, 3, 15000, log);
}

bool TDevTorvix::FlashLineQuery(const std::string& command, std::string& answer, bool log) {
    return own('+', command, answer, 3, 3500, log);
}

// --- session and service ----------------------------------------------------------------

bool TDevTorvix::Login(const std::string& key, std::string& answer) {
    bool result = true;
    if (key != DefaultMasterKey) {
        // Only the answer texts decide; the refusals are looked for before the acceptance.
        const std::string command = "id=" + key;
        own('+', command, answer, 1, 500, true, true);
        if (contains(answer, "ERR") || contains(answer, "IGN")) {
            result = false;
        } else if (!contains(answer, "OK")) {
            own('%', command, answer, 1, 500, true, true);
            // A refusal of the '+' request that came after its try gave up is still a
            // refusal: the '%' request's transaction dropped it before going out.
            const std::string late = Worker ? Worker->LateInput() : std::string();
            result = !contains(late, "ERR") && !contains(late, "IGN") && !contains(answer, "ERR") &&
                     !contains(answer, "IGN");
        }
    }
    if (result) LeaveGrandMode();
    return result;
}

bool TDevTorvix::LeaveGrandMode() { return CommandPct("m=0"); }

bool TDevTorvix::EnterGrandMode(std::string& answer) {
    try {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (QueryLong("m=1", answer) && contains(answer, "^")) return true;
    } catch (...) {
        // The panel is being left anyway; a line failure here only means the mode was not set.
    }
    return false;
}

bool TDevTorvix::GetVersion(std::string& text) {
    // The text goes back also when it is no version (the caller reports what the device said);
    // an answer without the terminator gives none.
    text.clear();
    if (!QueryValue("v", text) || !contains(text, "VER") || contains(text, "^")) return false;
    VersionText = text;
    return true;
}

bool TDevTorvix::SendSp() {
    std::string text;
    return Query("sp", text);
}

bool TDevTorvix::TransparentOn() {
    TransparentState = 1;
    std::string answer;
    return own('+', "M=1", answer, 3, 500, true);
}

bool TDevTorvix::TransparentOff() {
    if (TransparentState == -1) return false;
    std::string answer;
    return own('+', "M=0", answer, 3, 500, true);
}

bool TDevTorvix::Quit() {
    std::string answer;
    return own('+', "qt", answer, 1, 1500, true);
}

void TDevTorvix::Restart(bool pct) {
    std::string answer;
    own(pct ? '%' : '+', "rb", answer, 1, 500, true);
}

void TDevTorvix::LampTest() {
    std::string answer;
    own('+', "T", answer, 1, 500, true);
}

bool TDevTorvix::ClearHistory() {
    std::string answer;
    return own('+', "FH", answer, 1, 20000, true);
}

bool TDevTorvix::ReadHistoryPointer(uint16_t& pointer) {
    std::string text;
    if (!QueryValue("FP", text)) return false;
    // The pointer is the hexadecimal digits after the answer's leading mark: four, or fewer
    // when the answer is shorter.
    const auto value = text.size() >= 2 && text.size() <= 5 ? HexValueOf(text.substr(1), 0xFFFF) : std::nullopt;
    if (!value) return false;
    pointer = static_cast<uint16_t>(*value);
    return true;
}

void TDevTorvix::ReadHistoryRecord(uint16_t number, std::string& rec) {
    std::string answer;
    own('+', "fer" + HexN(number, 4), answer, 3, 5500, true);
    // An answer without the terminator (a refusal, a line cut short) holds no record.
    if (!contains(UpperAscii(answer), kTerminator)) answer.clear();
    const std::string trimmed = TrimText(answer);
    rec = trimmed.size() > 5 ? trimmed.substr(5, 36) : std::string();
}

bool TDevTorvix::SetObjectNumber(int n) {
    if (n == ObjectNumber) return true;
    std::string text;
    // Only a device that took the number (its answer holds the terminator) answers at it next.
    if (!QueryValue("o=" + HexN(static_cast<uint32_t>(n), 4), text)) return false;
    ObjectNumber = n;
    return true;
}
