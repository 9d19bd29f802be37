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
    port_.Open();
}

bool TComPortWorker::SendReceive(const std::string& command, std::string& answer,
                                 const std::string& terminator, int tries, int timeoutMs,
                                 bool strict, bool log, bool hideKey) {
    answer.clear();
    bool result = false;
    if (!port_.Opened()) return false;

    const std::string term = EffectiveTerminator(terminator);
    bool answered = false;
    bool timedOut = false;
    bool stillUnsettled = false;
    for (int attempt = 0; attempt < tries && port_.Opened(); ++attempt) {
        // A late answer to the previous transaction is dropped here, never taken as this
        // one's; the purge's log line shows it (masked when that transaction hid the key).
        // The same request sent again may take the earlier one's late answer, as a further
        // try of one transaction does; its own answer may then still be on its way.
        std::string late;
        bool maskLate = false;
        if (attempt == 0 && unsettled_) {
            if (command == lastCommand_) {
                stillUnsettled = true;
            } else {
                maskLate = settleHideKey_;
                settleLine(late);
                if (!port_.Opened()) break;
            }
        }
        PurgeInput(log, hideKey || maskLate, late);
        result = false;
        answer.clear();

        SendCommand(command);
        lastRequestAt_ = MsClock();
        if (log) WriteLog("#com<-: " + (hideKey ? MaskRequest(command) : command));

        answered = ReceiveUntil(answer, timeoutMs, term);
        if (log) WriteLog("@com->: " + (hideKey ? MaskDigits(answer) : answer));

        if (answered) break;
        if (port_.Opened()) timedOut = true;
        // Without the terminator the last try decides: any answer counts unless strict.
        result = !answer.empty() && !strict;
    }
    if (tries > 0) {
        lastLookAt_ = MsClock();
        unsettled_ = timedOut || stillUnsettled;
        lastCommand_ = command;
        settleMs_ = timeoutMs;
        settleHideKey_ = hideKey;
    }
    return answered || result;
}

void TComPortWorker::settleLine(std::string& discarded) {
    unsettled_ = false;
    const int quietMs = std::max(settleMs_, 0);
    const uint32_t begin = MsClock();
    // Times below are milliseconds after `begin`. Nothing has been read since the last
    // transaction ended, so what is waiting now arrived since then; without it the line has
    // been quiet since then, but never counted from before the end of the last request's own
    // answer window: an answer later than that is what this wait is for.
    int64_t quietFrom = std::max(-static_cast<int64_t>(MsElapsed(lastLookAt_, begin)),
                                 static_cast<int64_t>(quietMs) - static_cast<int64_t>(MsElapsed(lastRequestAt_, begin)));
    const int64_t limit = static_cast<int64_t>(quietMs) * SettleLimitTimeouts;
    for (;;) {
        if (!port_.Opened()) return;
        const int64_t now = MsElapsed(begin, MsClock());
        bool arrived = false;
        while (port_.Opened() && port_.InQueue(0) > 0) {
            std::string chunk;
            if (!port_.ReadString(chunk)) break;
            discarded += chunk;
            arrived = true;
        }
        // Bytes found waiting may have come any time before: count them as arriving now.
        if (arrived) quietFrom = now;
        if (now - quietFrom >= quietMs || now >= limit) return;
        const int64_t left = std::min(quietFrom + quietMs, limit) - now;
        SleepMs(static_cast<int>(std::clamp<int64_t>(left, 1, AnswerPollMs)));
    }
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

void TComPortWorker::PurgeInput(bool log, bool hideKey, const std::string& earlier) {
    if (!port_.Opened()) return;
    std::string discarded;
    ReadPending(discarded);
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
