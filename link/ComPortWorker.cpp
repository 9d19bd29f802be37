#include "link/ComPortWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "link/Hex.h"
#include "link/LogWriter.h"
#include "link/MsClock.h"

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool ContainsNoCase(const std::string& text, const std::string& upperNeedle) {
    return UpperAscii(text).find(upperNeedle) != std::string::npos;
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
    : log_(log), clock_(MsClock), portLine_(std::make_unique<PortLine>(*this)), line_(portLine_.get()) {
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

void TComPortWorker::SetClock(std::function<uint32_t()> clock) { clock_ = clock ? std::move(clock) : MsClock; }

void TComPortWorker::ClosePortIfOpen() {
    if (port_.Opened()) port_.Close();
}

void TComPortWorker::ReopenPort() {
    ClosePortIfOpen();
    drained_.clear();
    lateInput_.clear();
    port_.Open();
}

TOwedAnswers TComPortWorker::HandOver() const {
    TOwedAnswers owed;
    if (owed_ == 0) return owed;
    owed.devicePath = TCustomComm::DevicePath(port_.DeviceName());
    owed.count = owed_;
    owed.counter = counter_;
    owed.lastTimeoutMs = lastTimeoutMs_;
    owed.lastRequestAt = lastRequestAt_;
    owed.lastAnswerAt = lastAnswerAt_;
    owed.hideKey = settleHideKey_;
    owed.lostBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, untilLost(now())));
    return owed;
}

void TComPortWorker::TakeOver(const TOwedAnswers& owed) {
    if (owed.count <= 0 || owed.devicePath != TCustomComm::DevicePath(port_.DeviceName())) return;
    if (std::chrono::steady_clock::now() >= owed.lostBy) return;
    owed_ = owed.count;
    counter_ = owed.counter;
    lastTimeoutMs_ = owed.lastTimeoutMs;
    lastRequestAt_ = owed.lastRequestAt;
    lastAnswerAt_ = owed.lastAnswerAt;
    settleHideKey_ = owed.hideKey;
    lastCommand_.clear();  // no request of this worker repeats one of the worker before
}

void TComPortWorker::SetStopCheck(std::function<bool()> stopped) { stopCheck_ = std::move(stopped); }

bool TComPortWorker::SendReceive(const std::string& command, std::string& answer,
                                 const std::string& terminator, int tries, int timeoutMs,
                                 bool strict, bool log, bool hideKey) {
    answer.clear();
    lateInput_.clear();
    bool result = false;
    if (!port_.Opened() || tries <= 0) return false;

    const std::string term = AnswerTerminator(terminator);
    // Answers still owed to the previous transaction are awaited and dropped before this
    // one's request goes out, never taken as this one's; the purge's log line shows them
    // (masked when that transaction hid the key). The same request sent again may take the
    // earlier one's late answer, as a further try of one transaction does; its own answer is
    // then owed as well. When the answers are not used, nothing is waited for, and the owed
    // answers are counted on, so that whoever uses the line next still waits for them.
    bool maskLate = false;
    const bool repeat = owed_ > 0 && command == lastCommand_;
    if (owed_ > 0 && !repeat) {
        maskLate = settleHideKey_;
        if (!answersUnused_) {
            if (!awaitOwed(drained_)) return false;  // nothing is sent
            owed_ = 0;
        }
    }
    // Answers still owed now may be in what the first purge finds.
    const bool owedBefore = owed_ > 0;
    if (!owedBefore) counter_.Reset(term);
    bool answered = false;
    int sent = 0;
    for (int attempt = 0; attempt < tries && port_.Opened(); ++attempt) {
        if (attempt > 0 && stopped()) break;
        std::string purged;
        PurgeInput(log, hideKey || maskLate, attempt == 0 ? drained_ : std::string(), &purged);
        if (attempt == 0) {
            lateInput_ = drained_ + purged;
            drained_.clear();
        }
        // What the first purge finds pays answers still owed; once nothing is owed it belongs
        // to the traffic before. Later on, and for a repeat, it may be a late answer to this
        // very request.
        if (attempt > 0 || owedBefore) hear(purged);
        result = false;
        answer.clear();

        SendCommand(command);
        lastRequestAt_ = now();
        // The answers owed from here on come after this request: an answer before it, or none
        // in the worker's life (time 0, which the wrapping clock may take for one far ahead),
        // must not set when they are taken as lost.
        if (owed_ == 0) lastAnswerAt_ = lastRequestAt_;
        ++owed_;
        ++sent;
        if (log) WriteLog("#com<-: " + (hideKey ? MaskRequest(command) : command));

        answered = ReceiveUntil(answer, timeoutMs, term);
        hear(answer);
        if (log) WriteLog("@com->: " + (hideKey ? MaskDigits(answer) : answer));

        if (answered) break;
        // Without the terminator the last try decides: any answer counts unless strict.
        result = !answer.empty() && !strict;
    }
    if (sent > 0) {
        lastCommand_ = command;
        lastTimeoutMs_ = timeoutMs;
        settleHideKey_ = hideKey;
    }
    return answered || result;
}

void TComPortWorker::hear(const std::string& bytes) {
    const int answers = counter_.Hear(bytes);
    if (answers == 0) return;
    owed_ = std::max(0, owed_ - answers);
    lastAnswerAt_ = now();
}

int64_t TComPortWorker::untilLost(uint32_t now) const {
    // The times since the last request and the last answer are taken as unsigned differences of
    // the wrapping clock: a line idle for more than half its range (24.9 days) is long idle, not
    // one whose request lies ahead. (After a whole range, 49.7 days, the clock cannot tell; the
    // wait is then at most the time an answer may still come.)
    const int64_t afterRequest = std::max<int64_t>(LateAnswerMs, int64_t{lastTimeoutMs_} + LateAfterTimeoutMs);
    const int64_t byRequest = afterRequest - int64_t{MsElapsed(lastRequestAt_, now)};
    const int64_t byAnswer = int64_t{LateAnswerMs} - int64_t{MsElapsed(lastAnswerAt_, now)};
    return std::max(byRequest, byAnswer);
}

bool TComPortWorker::awaitOwed(std::string& discarded) {
    // Keeps the end of what a babbling line delivers for the log line.
    constexpr size_t kKeep = 4096;
    const uint32_t start = now();
    uint32_t heardAt = start - static_cast<uint32_t>(QuietGapMs);
    for (;;) {
        if (stopped() || !port_.Opened()) return false;
        std::string chunk;
        while (port_.Opened() && port_.InQueue(0) > 0) {
            std::string piece;
            if (!port_.ReadString(piece)) break;
            chunk += piece;
        }
        const uint32_t at = now();
        if (!chunk.empty()) {
            heardAt = at;
            discarded += chunk;
            if (discarded.size() > 4 * kKeep) discarded.erase(0, discarded.size() - kKeep);
            hear(chunk);
        }
        if (owed_ == 0) return true;
        const int64_t toLost = untilLost(at);
        const int64_t quietFor = MsElapsed(heardAt, at);
        if (toLost <= 0) {
            if (quietFor >= QuietGapMs) return true;  // taken as lost
            // The line never goes quiet. Bytes that waited on the line before this wait began
            // say nothing of an answer under way: the limit counts from the later of the two.
            const int64_t settling = std::min<int64_t>(-toLost, MsElapsed(start, at));
            if (settling >= SettleLimitMs) return false;
        }
        const int64_t wait = toLost > 0 ? toLost : QuietGapMs - quietFor;
        SleepMs(static_cast<int>(std::clamp<int64_t>(wait, 1, AnswerPollMs)));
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
    const std::string term = UpperAscii(AnswerTerminator(terminator));
    const uint32_t start = now();
    for (;;) {
        if (static_cast<int64_t>(MsElapsed(start, now())) > static_cast<int64_t>(timeoutMs))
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
