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

// Signed milliseconds from `now` to `then` on the wrapping clock (negative once passed).
int64_t MsUntil(uint32_t then, uint32_t now) { return static_cast<int32_t>(then - now); }

}  // namespace

void TAnswerCounter::Reset(const std::string& terminator) {
    term_ = AsciiUpper(EffectiveTerminator(terminator));
    pending_.clear();
}

int TAnswerCounter::Hear(const std::string& bytes) {
    // Only the end of a line that babbles for long can still complete an answer.
    constexpr size_t kKeep = 4096;
    pending_ += bytes;
    if (pending_.size() > 4 * kKeep) pending_.erase(0, pending_.size() - kKeep);
    int count = 0;
    for (;;) {
        const size_t term = AsciiUpper(pending_).find(term_);
        // The first refusal word, exact upper case as the device sends it.
        size_t refusal = std::string::npos;
        for (const char* word : {"ERR", "IGN"}) refusal = std::min(refusal, pending_.find(word));
        size_t end = std::string::npos;
        if (refusal != std::string::npos && refusal < term) {
            const size_t lineEnd = pending_.find_first_of("\r\n", refusal + 3);
            if (lineEnd != std::string::npos && lineEnd < term) end = lineEnd + 1;
        }
        if (end == std::string::npos && term != std::string::npos) end = term + term_.size();
        if (end == std::string::npos) return count;
        pending_.erase(0, end);
        ++count;
    }
}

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
    owed_ = 0;
    drained_.clear();
    lateInput_.clear();
    port_.Open();
}

void TComPortWorker::SetStopCheck(std::function<bool()> stopped) { stopCheck_ = std::move(stopped); }

bool TComPortWorker::SendReceive(const std::string& command, std::string& answer,
                                 const std::string& terminator, int tries, int timeoutMs,
                                 bool strict, bool log, bool hideKey) {
    answer.clear();
    lateInput_.clear();
    bool result = false;
    if (!port_.Opened() || tries <= 0) return false;

    const std::string term = EffectiveTerminator(terminator);
    // Answers still owed to the previous transaction are awaited and dropped before this
    // one's request goes out, never taken as this one's; the purge's log line shows them
    // (masked when that transaction hid the key). The same request sent again may take the
    // earlier one's late answer, as a further try of one transaction does; its own answer is
    // then owed as well.
    bool maskLate = false;
    const bool repeat = owed_ > 0 && command == lastCommand_;
    if (owed_ > 0 && !repeat) {
        maskLate = settleHideKey_;
        if (!answersUnused_ && !awaitOwed(drained_)) return false;  // nothing is sent
        owed_ = 0;
    }
    if (!repeat) counter_.Reset(term);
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
        // What the first purge of a new request finds belongs to the traffic before it; later
        // on, and for a repeat, it may be a late answer to this very request.
        if (attempt > 0 || repeat) hear(purged);
        result = false;
        answer.clear();

        SendCommand(command);
        lastRequestAt_ = MsClock();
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
    lastAnswerAt_ = MsClock();
}

uint32_t TComPortWorker::lostAt() const {
    const int64_t afterRequest = std::max<int64_t>(LateAnswerMs, int64_t{lastTimeoutMs_} + LateAfterTimeoutMs);
    const uint32_t byRequest = lastRequestAt_ + static_cast<uint32_t>(afterRequest);
    const uint32_t byAnswer = lastAnswerAt_ + static_cast<uint32_t>(LateAnswerMs);
    return MsUntil(byAnswer, byRequest) > 0 ? byAnswer : byRequest;
}

bool TComPortWorker::awaitOwed(std::string& discarded) {
    // Keeps the end of what a babbling line delivers for the log line.
    constexpr size_t kKeep = 4096;
    uint32_t heardAt = MsClock() - static_cast<uint32_t>(QuietGapMs);
    for (;;) {
        if (stopped() || !port_.Opened()) return false;
        std::string chunk;
        while (port_.Opened() && port_.InQueue(0) > 0) {
            std::string piece;
            if (!port_.ReadString(piece)) break;
            chunk += piece;
        }
        const uint32_t now = MsClock();
        if (!chunk.empty()) {
            heardAt = now;
            discarded += chunk;
            if (discarded.size() > 4 * kKeep) discarded.erase(0, discarded.size() - kKeep);
            hear(chunk);
        }
        if (owed_ == 0) return true;
        const int64_t toLost = MsUntil(lostAt(), now);
        const int64_t quietFor = MsElapsed(heardAt, now);
        if (toLost <= 0) {
            if (quietFor >= QuietGapMs) return true;  // taken as lost
            if (-toLost >= SettleLimitMs) return false;  // the line never goes quiet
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
