#include "link/ComPortWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "link/LogWriter.h"
#include "link/MsClock.h"

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Folds ASCII letters to upper case and leaves every other byte (Windows-1251 text) alone.
std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool ContainsNoCase(const std::string& text, const std::string& upperNeedle) {
    return AsciiUpper(text).find(upperNeedle) != std::string::npos;
}

// An answer without a terminator of its own ends at the first CR.
std::string EffectiveTerminator(const std::string& terminator) {
    return terminator.empty() ? std::string("\r") : terminator;
}

// The start of an answer to `command`: its frame mark ('+' or '%') and four address digits.
// Empty for a request that carries no such frame.
std::string AnswerMark(const std::string& command) {
    if (command.size() < 6 || (command[0] != '+' && command[0] != '%')) return {};
    return command.substr(0, 5);
}

// How many answers `text` holds: each starts at `mark` and holds the (upper-case) terminator
// before the next mark. Without a mark nothing is counted.
int CountAnswers(const std::string& text, const std::string& mark, const std::string& upperTerm) {
    if (mark.empty()) return 0;
    int count = 0;
    size_t at = text.find(mark);
    while (at != std::string::npos) {
        const size_t next = text.find(mark, at + mark.size());
        const size_t end = next == std::string::npos ? text.size() : next;
        if (AsciiUpper(text.substr(at, end - at)).find(upperTerm) != std::string::npos) ++count;
        at = next;
    }
    return count;
}

}  // namespace

// The port's own line control: RTS through the component's modem-control call, the request
// through WriteString (which returns once the bytes are drained).
class TComPortWorker::PortLine : public ILineControl {
public:
    explicit PortLine(TComPortWorker& worker) : worker_(worker) {}

    void RaiseRts() override { setRts(true); }
    void DropRts() override { setRts(false); }
    bool Write(const std::string& data) override { return worker_.Port().WriteString(data); }

private:
    // A refusal reported through the result (a pseudo-terminal has no RTS line) is ignored;
    // an error is shown to the user and the transaction goes on.
    void setRts(bool on) {
        try {
            worker_.Port().SetRts(on);
        } catch (const EDeviceError&) {
            if (worker_.OnRtsError) worker_.OnRtsError("Error");
        }
    }

    TComPortWorker& worker_;
};

TComPortWorker::TComPortWorker(const std::string& portName, int highSpeed, TLogWriter* log)
    : log_(log), portLine_(std::make_unique<PortLine>(*this)), line_(portLine_.get()) {
    port_.SetDeviceName(portName);
    port_.SetBaudRate(highSpeed != 0 ? TBaudRate::br115200 : TBaudRate::br19200);
    port_.DataControl().SetDataBits(TDataBits::db8);
    port_.DataControl().SetParity(TParity::paNone);
    port_.DataControl().SetStopBits(TStopBits::sb1);
    port_.SetFlowControl(TFlowControl::fcNone);
    port_.Buffers().SetInputSize(2048);
    port_.Buffers().SetOutputSize(2048);
    port_.Buffers().SetInputTimeout(500);
    port_.Buffers().SetOutputTimeout(500);
    port_.EventChars().SetEventChar(13);
}

TComPortWorker::~TComPortWorker() = default;

void TComPortWorker::SetLineControl(ILineControl* line) { line_ = line ? line : portLine_.get(); }

void TComPortWorker::ClosePortIfOpen() {
    if (port_.Opened()) port_.Close();
}

void TComPortWorker::ReopenPort() {
    ClosePortIfOpen();
    unsettled_ = false;
    requestsOut_ = 0;
    heard_.clear();
    drained_.clear();
    port_.Open();
}

void TComPortWorker::SetStopCheck(std::function<bool()> stopped) { stopCheck_ = std::move(stopped); }

bool TComPortWorker::SendReceive(const std::string& command, std::string& answer,
                                 const std::string& terminator, int tries, int timeoutMs,
                                 bool strict, bool log, bool hideKey) {
    answer.clear();
    bool result = false;
    if (!port_.Opened() || tries <= 0) return false;

    const std::string term = EffectiveTerminator(terminator);
    // A late answer to the previous transaction is dropped before this one's request goes
    // out, never taken as this one's; the purge's log line shows it (masked when that
    // transaction hid the key). The same request sent again may take the earlier one's late
    // answer, as a further try of one transaction does; its own answer may then still be on
    // its way, and the count of answers awaited goes on.
    bool maskLate = false;
    const bool repeat = unsettled_ && command == lastCommand_;
    if (unsettled_ && !repeat) {
        maskLate = settleHideKey_;
        if (!settleLine(drained_)) return false;  // stopped or closed: nothing is sent
    }
    if (!repeat) {
        requestsOut_ = 0;
        heard_.clear();
        answerMark_ = AnswerMark(command);
        answerTerm_ = AsciiUpper(term);
    }
    bool answered = false;
    bool timedOut = false;
    int sent = 0;
    std::string heard;
    for (int attempt = 0; attempt < tries && port_.Opened(); ++attempt) {
        if (attempt > 0 && stopped()) break;
        std::string purged;
        PurgeInput(log, hideKey || maskLate, attempt == 0 ? drained_ : std::string(), &purged);
        if (attempt == 0) drained_.clear();
        // What the first purge of a new request finds belongs to the traffic before it.
        if (attempt > 0 || repeat) heard += purged;
        result = false;
        answer.clear();

        SendCommand(command);
        lastRequestAt_ = MsClock();
        ++sent;
        if (log) WriteLog("#com<-: " + (hideKey ? MaskRequest(command) : command));

        answered = ReceiveUntil(answer, timeoutMs, term);
        heard += answer;
        if (log) WriteLog("@com->: " + (hideKey ? MaskDigits(answer) : answer));

        if (answered) break;
        if (port_.Opened()) timedOut = true;
        // Without the terminator the last try decides: any answer counts unless strict.
        result = !answer.empty() && !strict;
    }
    if (sent > 0) {
        requestsOut_ += sent;
        const bool allAnswered = hear(heard);
        unsettled_ = (timedOut || repeat) && !allAnswered;
        lastCommand_ = command;
        settleHideKey_ = hideKey;
    }
    return answered || result;
}

bool TComPortWorker::hear(const std::string& bytes) {
    // Only the count matters: keep the end of a line that babbles for long.
    constexpr size_t kKeep = 65536;
    heard_ += bytes;
    if (heard_.size() > kKeep) heard_.erase(0, heard_.size() - kKeep);
    return CountAnswers(heard_, answerMark_, answerTerm_) >= requestsOut_;
}

bool TComPortWorker::settleLine(std::string& discarded) {
    const uint32_t begin = MsClock();
    const int64_t sinceRequest = MsElapsed(lastRequestAt_, begin);
    const int64_t end = std::min<int64_t>(LateAnswerMs - sinceRequest, SettleLimitMs);
    for (;;) {
        if (stopped() || !port_.Opened()) return false;
        std::string chunk;
        while (port_.Opened() && port_.InQueue(0) > 0) {
            std::string piece;
            if (!port_.ReadString(piece)) break;
            chunk += piece;
        }
        discarded += chunk;
        const bool clear = hear(chunk);
        const int64_t now = MsElapsed(begin, MsClock());
        if (clear || now >= end) break;
        SleepMs(static_cast<int>(std::clamp<int64_t>(end - now, 1, AnswerPollMs)));
    }
    unsettled_ = false;
    return true;
}

void TComPortWorker::TransmitMode() {
    line_->RaiseRts();
    SleepMs(DirectionPauseMs);
}

void TComPortWorker::ReceiveMode() {
    SleepMs(DirectionPauseMs);
    line_->DropRts();
}

void TComPortWorker::ReadPending(std::string& data) {
    ReceiveMode();
    data.clear();
    while (port_.Opened() && port_.InQueue(0) > 0) {
        std::string chunk;
        // A count of waiting bytes that no read delivers must not spin forever.
        if (!port_.ReadString(chunk)) break;
        data += chunk;
    }
}

void TComPortWorker::PurgeInput(bool log, bool hideKey, const std::string& earlier, std::string* read) {
    if (!port_.Opened()) return;
    std::string discarded;
    ReadPending(discarded);
    if (read) *read = discarded;
    discarded = earlier + discarded;
    if (log) WriteLog("$$$: " + (hideKey ? MaskDigits(discarded) : discarded));
}

void TComPortWorker::SendCommand(const std::string& command) {
    TransmitMode();
    line_->Write(command);  // the write result is not checked: the answer wait tells
}

bool TComPortWorker::ReceiveUntil(std::string& answer, int timeoutMs, const std::string& terminator) {
    ReceiveMode();
    answer.clear();
    const std::string term = AsciiUpper(EffectiveTerminator(terminator));
    const uint32_t start = MsClock();
    for (;;) {
        if (static_cast<int64_t>(MsElapsed(start, MsClock())) > static_cast<int64_t>(timeoutMs))
            return false;
        if (!port_.Opened()) return false;
        while (port_.Opened() && port_.InQueue(0) > 0) {
            std::string chunk;
            if (!port_.ReadString(chunk)) break;
            answer += chunk;
            if (ContainsNoCase(answer, term)) return true;
        }
        if (ContainsNoCase(answer, term)) return true;
        SleepMs(AnswerPollMs);
    }
}

void TComPortWorker::WriteLog(const std::string& text) {
    if (log_) log_->Write(text);
}

std::string TComPortWorker::MaskRequest(const std::string& line) {
    std::string masked = line;
    const size_t eq = masked.find('=');
    if (eq == std::string::npos) return masked;
    for (size_t i = eq + 1; i < masked.size() && masked[i] != '\r'; ++i) masked[i] = '*';
    return masked;
}

std::string TComPortWorker::MaskDigits(const std::string& line) {
    std::string masked = line;
    for (char& c : masked)
        if (c >= '0' && c <= '9') c = '*';
    return masked;
}
