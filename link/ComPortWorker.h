#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
// The device's answers carry no echo of the request, so an answer that comes after its try
// gave up would be taken by whatever request goes out next. After a transaction in which a
// try timed out, the next transaction therefore first drains the line: it drops everything
// that arrives until LateAnswerMs after the last request that went unanswered, the latest a
// late answer is taken to come, and shows what it dropped in its first "$$$: " line (masked
// when the timed-out transaction carried the key). The drain ends sooner once every request
// sent since the line was last clear has had its answer (an answer starts with the request's
// frame mark and address and holds the terminator), so a line that answers late costs only
// the lateness. It never lasts more than SettleLimitMs whatever the time-out of the
// transaction that timed out, and it ends at once when the port closes or the stop check
// (SetStopCheck) holds; the transaction then sends nothing and fails. The same request sent
// again (a caller's own retry) does not wait: a late answer to it answers the repeat as well,
// as it does for a further try within a transaction. On a healthy line no try times out and
// nothing changes.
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
    void ReopenPort();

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

    // Replaces the line operations (tests record RTS timing through it); nullptr restores the
    // port's own. Not owned.
    void SetLineControl(ILineControl* line);

    // Pause of the RS-485 direction switch and the answer poll interval, in ms.
    static constexpr int DirectionPauseMs = 20;
    static constexpr int AnswerPollMs = 50;
    // How late after its request an answer may still come; the drain after a timed-out
    // transaction lasts until then at most.
    static constexpr int LateAnswerMs = 2500;
    // The longest drain, whatever the time-out of the transaction that timed out.
    static constexpr int SettleLimitMs = 3000;

    // True while a late answer may still be on its way (a try of the last transaction timed out).
    bool LineUnsettled() const { return unsettled_; }

    // The log-line masking of a transaction that carries the master key.
    static std::string MaskRequest(const std::string& line);
    static std::string MaskDigits(const std::string& line);

private:
    class PortLine;

    // Drains the line as described above; appends what arrived to `discarded`. False when the
    // stop check or a closed port ended it.
    bool settleLine(std::string& discarded);
    bool stopped() const { return stopCheck_ && stopCheck_(); }
    // Adds what arrived while an answer may still be on its way; true when every request sent
    // since the line was last clear has had its answer.
    bool hear(const std::string& bytes);

    TXComm port_;
    TLogWriter* log_;
    std::unique_ptr<ILineControl> portLine_;
    ILineControl* line_;

    std::function<bool()> stopCheck_;

    // The state a timed-out transaction leaves for the next one.
    bool unsettled_ = false;
    uint32_t lastRequestAt_ = 0;  // MsClock when its last request had been written
    bool settleHideKey_ = false;  // it carried the master key: mask what arrives late
    std::string lastCommand_;     // its request frame
    // Since the line was last clear: the requests sent, and every byte read after the first
    // of them (purges, answers, drains), in which their answers are counted.
    int requestsOut_ = 0;
    std::string heard_;
    std::string answerMark_;  // how their answers start ('+' or '%' and the address)
    std::string answerTerm_;  // and the terminator they hold, in upper case
    std::string drained_;     // dropped by a drain, not yet shown in a "$$$: " line
};
