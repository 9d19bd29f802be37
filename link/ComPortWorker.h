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
// try timed out, the next transaction therefore first lets the line settle: it waits until
// nothing has arrived for one time-out of the timed-out transaction, counted from the end of
// that transaction but never from before the end of its last request's own answer window,
// and discards what came meanwhile (it shows in the first "$$$: " line). A line that never
// goes quiet (noise) ends the wait after SettleLimitTimeouts time-outs; the transaction then
// goes on as usual. The same request sent again (a caller's own retry) does not wait: a late
// answer to it answers the repeat as well, as it does for a further try within a transaction.
// On a healthy line no try times out and nothing changes.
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
    void PurgeInput(bool log, bool hideKey, const std::string& earlier = {});
    void SendCommand(const std::string& command);
    bool ReceiveUntil(std::string& answer, int timeoutMs, const std::string& terminator);
    void WriteLog(const std::string& text);

    // Called with "Error"-box text when switching RTS raises an error; the program routes it
    // to a message box on the user-interface thread.
    std::function<void(const std::string&)> OnRtsError;

    // Replaces the line operations (tests record RTS timing through it); nullptr restores the
    // port's own. Not owned.
    void SetLineControl(ILineControl* line);

    // Pause of the RS-485 direction switch and the answer poll interval, in ms.
    static constexpr int DirectionPauseMs = 20;
    static constexpr int AnswerPollMs = 50;
    // The longest settling wait, in time-outs of the transaction that timed out.
    static constexpr int SettleLimitTimeouts = 4;

    // True while a late answer may still be on its way (a try of the last transaction timed out).
    bool LineUnsettled() const { return unsettled_; }

    // The log-line masking of a transaction that carries the master key.
    static std::string MaskRequest(const std::string& line);
    static std::string MaskDigits(const std::string& line);

private:
    class PortLine;

    // Waits until the line has been quiet as described above; appends what arrived to `discarded`.
    void settleLine(std::string& discarded);

    TXComm port_;
    TLogWriter* log_;
    std::unique_ptr<ILineControl> portLine_;
    ILineControl* line_;

    // The state a timed-out transaction leaves for the next one.
    bool unsettled_ = false;
    int settleMs_ = 0;            // its time-out
    uint32_t lastRequestAt_ = 0;  // MsClock when its last request had been written
    uint32_t lastLookAt_ = 0;     // MsClock when it ended: the line was last read then
    bool settleHideKey_ = false;  // it carried the master key: mask what arrives late
    std::string lastCommand_;     // its request frame
};
