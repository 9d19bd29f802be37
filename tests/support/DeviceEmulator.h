#pragma once

#include "support/EmulatorState.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A Torvix panel, an RS-485 interface module, or a panel behind a module, served on the far
// (master) end of a pseudo-terminal. The tool opens SlavePath() like a serial port.
//
// Wire protocol as the emulated devices speak it:
// - A request frame is '+' or '%', four hexadecimal address digits, the command text, CR.
//   Bytes before a '+' or '%' and LF characters are skipped. A device answers only frames
//   addressed to it; every received frame is logged, answered or not.
// - Answers (the first character repeats the frame's '+' or '%', AAAA is the device address):
//     query:          "+AAAA:" + value + "OK\r\n"      e.g. "+0001:VER Torvix 000.038OK\r\n"
//     write/command:  "+AAAA:OK\r\n"
//     refusal:        "+AAAA:ERR\r\n"                  (no "OK": unknown command, bad value,
//                                                       wrong login key)
//     "m=1":          "+AAAA:^OK\r\n"
//     "FP":           "+AAAA:P" + HEX4(pointer) + "OK\r\n"
//     "fer" + HEX4:   "+AAAA" + 36-character record + "OK\r\n"   (record from character 6)
//     "W" line group: "+AAAA" + last three record-number digits + "OK\r\n" when stored,
//                     "+AAAAERR OK\r\n" when refused (bad check byte, no erase before)
//     "BL":           "+AAAA:BootLdr OK\r\n"
// - Routing for Kind::PanelBehindModule: frames to the module's number are the module's; while
//   the module is in pass-through ("M=1" to the module, ended by "M=0" or "qt"), frames to the
//   panel's object number are the panel's (the module's own number still wins when both are
//   equal and pass-through is off).
// - "o=" + HEX4 is answered from the old address; afterwards the device answers at the new one.
//
// Every public member is thread-safe. Tests wait with WaitFor/WaitForFrames (deadlines), never
// with sleeps.
class DeviceEmulator {
public:
    enum class Kind { Panel, Module, PanelBehindModule };

    struct FrameRecord {
        enum class Dir { In, Out };
        Dir dir = Dir::In;
        std::chrono::steady_clock::time_point at;  // In: when the CR arrived; Out: just before
                                               // the first byte is written
        std::string bytes;    // In: the frame from '+'/'%' up to, not including, CR;
                              // Out: the whole answer exactly as written
        char prefix = 0;      // In: '+' or '%'
        int address = -1;     // In: the four address digits as a number, -1 when unreadable
        std::string command;  // In: the command text after the address
        std::string request;  // Out: the bytes of the frame it answers (as In's `bytes`)
    };

    // panelObject: the panel's object number; moduleNumber: the module's RS-485 number (its
    // address; for Kind::Module the device answers there). Keys are the login master keys.
    explicit DeviceEmulator(Kind kind = Kind::Panel, int panelObject = 1, int moduleNumber = 0x0A,
                            const std::string& panelKey = "9471",
                            const std::string& moduleKey = "9471");
    ~DeviceEmulator();  // Stop()
    DeviceEmulator(const DeviceEmulator&) = delete;
    DeviceEmulator& operator=(const DeviceEmulator&) = delete;

    // Opens the pseudo-terminal (raw mode) and starts the serving thread. Throws
    // std::runtime_error when the terminal cannot be opened.
    void Start();
    // Ends the serving thread and closes the terminal. Safe to call twice.
    void Stop();
    // Closes the master end while the tool may hold the slave: the line "disappears" (the
    // slave reads fail / hang up). Serving ends; Stop() is still fine afterwards.
    void CloseLine();
    // The device path the tool opens, e.g. "/dev/pts/7"; valid after Start().
    std::string SlavePath() const;
    Kind GetKind() const { return kind_; }

    // --- Device state ------------------------------------------------------------------
    PanelState Panel() const;
    void SetPanel(const PanelState& state);
    void UpdatePanel(const std::function<void(PanelState&)>& change);  // under the lock
    ModuleState Module() const;
    void SetModule(const ModuleState& state);
    void UpdateModule(const std::function<void(ModuleState&)>& change);
    // Boot loader of the emulated main device (the panel, or the module for Kind::Module).
    void SetBootLoader(bool active);
    // Stores an event at the module's history pointer and advances the pointer (wrapping).
    void AddHistoryEvent(const std::string& contactId, bool sent = true);

    // --- Fault switches (each stays until changed; ClearFaults() resets them all) -------
    void SetSilent(bool on);                // read frames, answer nothing
    void SetRefuseLogin(bool on);           // "id=" answered with a refusal even for the right key
    void SetGarbage(bool on);               // answer random non-protocol bytes, never "OK"
    void SetDelayMs(int ms);                // wait this long before every answer, taking no
                                            // further frame meanwhile (a slow device)
    void SetLateMs(int ms);                 // send every answer this long after its frame came,
                                            // taking further frames meanwhile (a line that
                                            // delays: answers come as far apart as requests)
    void SetChunks(std::size_t bytes, int gapMs);  // write answers in pieces; 0 bytes = whole
    void SetNoTerminator(bool on);          // answer "+AAAA:" + value + "\r\n", without "OK"
    void SetOverLong(std::size_t bytes);    // pad every answer with blanks before its "OK" to
                                            // at least this many bytes; 0 = off
    void SetShortRecords(bool on);          // multi-value answers lose their last field; single
                                            // record answers ("k1", "M", "fer") their last char
    void SetNonHex(bool on);                // value answers: every hex digit replaced by 'G'
                                            // (not "v", "id=", "sp", "m=")
    void SetBareAnswers(bool on);           // answers with ':' lose their frame mark:
                                            // "AAAA:" + value + "OK\r\n" (records keep it)
    // Forces the raw answer for one command text (the frame's text after the address, e.g.
    // "v" or "fer0001"), for any served address. The command is not carried out. times < 0:
    // until cleared; otherwise for the next `times` frames of that command.
    void SetReply(const std::string& command, const std::string& rawAnswer, int times = -1);
    void ClearReply(const std::string& command);
    // Ignores (does not carry out, does not answer) the next n frames of that command.
    void SetSilentFor(const std::string& command, int n);
    // From the next frame of that command on, the device answers nothing, as SetSilent(true)
    // set at that frame: whatever the tool does while the test reacts, it gets no value after it.
    void SetSilentFrom(const std::string& command);
    // Closes the line, as CloseLine(), when the next frame of that command arrives, without
    // answering it: the line goes at that point of the exchange, however busy the machine is.
    void SetHangUpAt(const std::string& command);
    void ClearFaults();

    // Builds a normal query answer "+AAAA:" + text + "OK\r\n" for SetReply.
    static std::string Framed(int address, const std::string& text, char prefix = '+');

    // --- Frame log ---------------------------------------------------------------------
    std::vector<FrameRecord> Frames() const;
    std::vector<std::string> Commands() const;        // command texts of the received frames
    std::vector<std::string> ReceivedFrames() const;  // received frames ("+0001v"), in order
    std::size_t ReceivedCount() const;
    void ClearLog();
    // Wait until at least `count` frames were received (since the last ClearLog).
    bool WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;
    // Wait until pred(log) holds; pred runs under the lock and must not call back in.
    bool WaitFor(const std::function<bool(const std::vector<FrameRecord>&)>& pred,
                 std::chrono::milliseconds timeout) const;
    // Wait until a frame with this command text was received.
    bool WaitForCommand(const std::string& command, std::chrono::milliseconds timeout) const;
    // Called on the serving thread for every logged frame (the program's live log).
    void SetObserver(std::function<void(const FrameRecord&)> observer);

private:
    class Impl;
    const Kind kind_;
    std::unique_ptr<Impl> impl_;
};
