#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/AnswerCounter.h"
#include "link/OwedAnswers.h"
#include "link/XComm.h"

class TLogWriter;

// The three line operations of one try, kept behind a seam so that the order and timing of
// RTS, write and drain can be recorded (a pseudo-terminal refuses RTS).
class ILineControl {
public:
    virtual ~ILineControl() = default;
    virtual void RaiseRts() = 0;
    virtual void DropRts() = 0;
    // Writes the request and returns when it has left the port (written and drained).
    virtual bool Write(const std::string& data) = 0;
};

// Owns the serial port of one connection and runs one command/answer transaction at a time:
// purge, RS-485 transmit, write, receive, collect the answer until the terminator or the
// time-out, log three lines per try, retry.
//
// The device's answers carry no echo of the request, and a device answers its requests in
// order, one after the other; an answer that comes after its try gave up would be taken by
// whatever request goes out next. The worker therefore counts the answers still owed: every
// request owes one, every complete answer that arrives pays the oldest. A transaction whose
// request differs from the last one first waits until every owed answer has come, dropping
// them, and shows them in its first "$$$: " line (masked when the transaction they answer
// carried the key). Owed answers are taken as lost once the line has given no answer for
// LateAnswerMs since the last request and since the last answer (a device that takes one
// request at a time answers each a while after the one before), and at least until
// LateAfterTimeoutMs after the last request's time-out (an answer to a command of a long
// time-out may come after it). While bytes that complete no answer keep arriving past that
// point, an answer may be under way: the wait goes on until the line is quiet for
// QuietGapMs, but no longer than SettleLimitMs; then the transaction cannot tell which answer
// would be its own, sends nothing and fails, and the owed answers stay owed. The wait ends at
// once when the port closes or the stop check (SetStopCheck) holds; the transaction then sends
// nothing and fails. The same request sent again (a caller's own retry) does not wait: a late
// answer to it answers the repeat as well, as it does for a further try within a transaction.
// While the callers use no answers (SetAnswersUnused) nothing is waited for, but the answers
// still owed are counted on. On a healthy line every answer comes within its try and nothing
// changes.
//
// The count belongs to the line, not to one worker: a port closed and opened again still gets
// the answers owed before (those that came while it was closed are lost and taken as lost by
// the same rules), and a new worker on the same port takes over what the one before still owed
// (HandOver, TakeOver).
class TComPortWorker {
public:
    // highSpeed: the speed list's item, 0 = 19200 bit/s, any other value = 115200 bit/s.
    TComPortWorker(const std::string& portName, int highSpeed, TLogWriter* log);
    virtual ~TComPortWorker();
    TComPortWorker(const TComPortWorker&) = delete;
    TComPortWorker& operator=(const TComPortWorker&) = delete;

    TXComm& Port() { return port_; }
    TLogWriter* Log() const { return log_; }

    void ClosePortIfOpen();
    // Closes the port when open, then opens it; the component's EDeviceError reaches the caller.
    // The answers still owed stay owed.
    void ReopenPort();

    // What the line still owes now, for the next worker on this port.
    TOwedAnswers HandOver() const;
    // Starts from what a worker before this one left owed on the same port: the first request
    // waits for those answers, or until they are taken as lost, and is never taken as a repeat
    // of that worker's last request. A hand-over of another port, or one whose answers are
    // already taken as lost, changes nothing.
    void TakeOver(const TOwedAnswers& owed);

    // Virtual so that the command layer can be driven with answers that come from no port (the
    // device-answer fuzz target).
    virtual bool SendReceive(const std::string& command, std::string& answer, const std::string& terminator,
                             int tries, int timeoutMs, bool strict, bool log, bool hideKey = false);

    void TransmitMode();
    void ReceiveMode();
    void ReadPending(std::string& data);
    // Reads and drops what is waiting; the log line shows `earlier` (input dropped before) first.
    // `read`, when given, receives what was read now.
    void PurgeInput(bool log, bool hideKey, const std::string& earlier = {}, std::string* read = nullptr);
    void SendCommand(const std::string& command);
    bool ReceiveUntil(std::string& answer, int timeoutMs, const std::string& terminator);
    void WriteLog(const std::string& text);

    // Called with "Error"-box text when switching RTS raises an error; the program routes it
    // to a message box on the user-interface thread.
    std::function<void(const std::string&)> OnRtsError;

    // A check that the transactions' caller has been told to stop (the worker thread at a
    // disconnect). While it holds, a transaction that would first have to drain the line sends
    // nothing and fails at once, and a failed try is not followed by another. Set and cleared
    // by the thread that runs the transactions; an empty function never stops.
    void SetStopCheck(std::function<bool()> stopped);

    // While set, the transactions' answers are not used (the exit commands of a disconnect):
    // a transaction does not wait for answers still owed to earlier requests.
    void SetAnswersUnused(bool unused) { answersUnused_ = unused; }

    // What the last transaction dropped before its request went out: the late answers to the
    // request before it and whatever else was waiting.
    const std::string& LateInput() const { return lateInput_; }

    // Replaces the line operations (tests record RTS timing through it); nullptr restores the
    // port's own. Not owned.
    void SetLineControl(ILineControl* line);

    // Replaces the millisecond clock the worker times the line by (MsClock, which wraps every
    // 2^32 ms); tests shift it to stand for a line idle for weeks. An empty function restores it.
    void SetClock(std::function<uint32_t()> clock);

    // Pause of the RS-485 direction switch and the answer poll interval, in ms.
    static constexpr int DirectionPauseMs = 20;
    static constexpr int AnswerPollMs = 50;
    // How late an owed answer may still come after its request, and after the answer before it.
    static constexpr int LateAnswerMs = 2500;
    // How late it may come after its request's time-out.
    static constexpr int LateAfterTimeoutMs = 2000;
    // How long the line must stay without bytes before an answer can no longer be under way.
    static constexpr int QuietGapMs = 300;
    // How long the wait goes on past the time owed answers may come while the line is not quiet.
    static constexpr int SettleLimitMs = 3000;

    // True while answers are owed (a try of the last transaction got none).
    bool LineUnsettled() const { return owed_ > 0; }
    int OwedAnswers() const { return owed_; }

    // The log-line masking of a transaction that carries the master key.
    static std::string MaskRequest(const std::string& line);
    static std::string MaskDigits(const std::string& line);

private:
    class PortLine;

    // Waits for the owed answers as described above, dropping what arrives into `discarded`.
    // False when the stop check, a closed port or a line that never goes quiet ended it.
    bool awaitOwed(std::string& discarded);
    bool stopped() const { return stopCheck_ && stopCheck_(); }
    // Counts the answers in bytes that arrived while answers are owed; pays the oldest.
    void hear(const std::string& bytes);
    // Milliseconds from `now` until the owed answers are taken as lost, unless more of the
    // line's bytes come; negative once they are, by how long. Never more than the time an answer
    // may still come, however long the line was idle.
    int64_t untilLost(uint32_t now) const;
    uint32_t now() const { return clock_(); }

    TXComm port_;
    TLogWriter* log_;
    std::function<uint32_t()> clock_;
    std::unique_ptr<ILineControl> portLine_;
    ILineControl* line_;

    std::function<bool()> stopCheck_;
    bool answersUnused_ = false;

    // What the last transaction leaves for the next one.
    int owed_ = 0;                 // answers owed by its requests
    TAnswerCounter counter_;       // counts the answers since its first request
    std::string lastCommand_;      // its request frame
    int lastTimeoutMs_ = 0;        // its time-out
    uint32_t lastRequestAt_ = 0;   // MsClock when its last request had been written
    uint32_t lastAnswerAt_ = 0;    // MsClock when an answer last paid an owed one (or when the
                                   // first of the answers owed now was asked for)
    bool settleHideKey_ = false;   // it carried the master key: mask what arrives late
    std::string drained_;          // dropped by a wait, not yet shown in a "$$$: " line
    std::string lateInput_;        // see LateInput()
};
