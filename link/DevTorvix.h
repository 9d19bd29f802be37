#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/Records.h"
#include "link/SplitBySet.h"

class TComPortWorker;

// The device's command set: one operation per device command. Each frames the command with
// the device address, runs one transaction through the port worker and parses the answer.
// Operations return success; values come back through out-parameters, set only on success.
// A reader of a value succeeds only when the device answered with the terminator and every
// field of the answer has the digits, base and range the device keeps: a refusal ("ERR"), an
// answer cut short or a number the device cannot hold is a failed read, never a value.
class TDevTorvix {
public:
    TDevTorvix(int objectNumber, TComPortWorker* worker);

    // The factory master key: no login request is sent for it. An installation setting;
    // the program may replace it at start-up.
    static std::string DefaultMasterKey;

    // --- frame and primitives ---------------------------------------------------------
    void GetObjectNumber(int& n) const { n = ObjectNumber; }
    int Address() const { return RouteViaRs485 ? Rs485Number : ObjectNumber; }
    void BuildFrame(const std::string& command, std::string& frame) const;
    void BuildFramePct(const std::string& command, std::string& frame) const;
    static void ParseReply(const std::string& answer, std::string& text);

    bool Query(const std::string& command, std::string& text, bool hideKey = false);
    // Query for a value: succeeds only when some try's answer held the terminator "OK" (in any
    // letter case). A device that refuses ("ERR") or never completes its answer leaves the
    // worker's last answer, which Query would take, and is a failed read here.
    bool QueryValue(const std::string& command, std::string& text, bool hideKey = false);
    bool Command(const std::string& command, bool hideKey = false);
    // Sends value commands one after the other, as the commands of one record go: it stops at
    // the first the device does not take (its answer holds no terminator, or none came), and
    // each command after it is told to OnWriteSkipped and not sent. True when all were taken.
    bool SendInOrder(const std::vector<std::string>& commands);
    bool CommandPct(const std::string& command);
    bool QueryLong(const std::string& command, std::string& answer);
    bool BootQuery(const std::string& command, std::string& answer, bool log);
    bool EraseQuery(const std::string& command, std::string& answer, bool log);
    bool FlashLineQuery(const std::string& command, std::string& answer, bool log);

    // --- session and service ----------------------------------------------------------
    bool Login(const std::string& key, std::string& answer);
    bool LeaveGrandMode();
    bool EnterGrandMode(std::string& answer);
    bool GetVersion(std::string& text);
    bool SendSp();
    bool TransparentOn();
    bool TransparentOff();
    bool Quit();
    void Restart(bool pct);
    void LampTest();
    bool ClearHistory();
    bool ReadHistoryPointer(uint16_t& pointer);
    void ReadHistoryRecord(uint16_t number, std::string& rec);
    bool SetObjectNumber(int n);

    // --- panel general settings (the ones marked for the module serve it too) ------------
    bool ReadOutputs(TOutputs& outputs);
    bool WriteOutputs(const TOutputs& outputs);
    bool ReadRestartEvent(bool& on);
    bool WriteRestartEvent(bool on);
    bool ReadSpeed(uint8_t& item);
    bool WriteSpeed(uint8_t item);
    bool ReadMasterKey(std::string& key);
    bool WriteMasterKey(const std::string& key);
    bool ReadAlarmButtons(std::string& text);
    bool WriteAlarmButtons(int mode);
    bool ReadSirenOnPanic(bool& on);
    bool WriteSirenOnPanic(bool on);
    bool ReadKeypadLock(std::string& text);
    bool WriteKeypadLock(bool on, int item);
    bool ReadAutotestPeriod(std::string& text);
    bool WriteAutotestPeriod(const std::string& text);

    // --- loops --------------------------------------------------------------------------
    bool ReadLoopThresholds(uint8_t loop, std::array<int, 5>& values);
    bool WriteLoopThresholds(uint8_t loop, const std::array<int, 5>& values);
    // Sends only the thresholds whose flag is set, in order; the others are left as the device has them.
    bool WriteLoopThresholds(uint8_t loop, const std::array<int, 5>& values, const std::array<bool, 5>& send);
    bool ReadLoopResistors(std::string& text);
    bool WriteLoopResistors(const std::string& text);
    bool ReadLoopLevels(std::array<int, 3>& levels);

    // --- codes, partitions, zones ----------------------------------------------------------
    bool ReadCodes(int& count, TCodes& codes, std::string& programmingCode);
    // The steps of ReadCodes: the number of codes in use (0..10), the programming code (four
    // decimal digits) and code record i (1..10).
    bool ReadCodeCount(int& count);
    bool ReadProgrammingCode(std::string& code);
    bool ReadCode(int i, TCode& code);
    bool WriteCodes(const TCodes& codes, const std::string& programmingCode, int count, bool hasCount);
    // The steps of WriteCodes: the programming code; the count (when the panel keeps one) and
    // the entries.
    bool WriteProgrammingCode(const std::string& programmingCode);
    bool WriteCodeEntries(const TCodes& codes, int count, bool hasCount);
    // Their commands, for a caller that sends the two in one run (SendInOrder).
    static std::string ProgrammingCodeCommand(const std::string& programmingCode);
    static std::vector<std::string> CodeEntryCommands(const TCodes& codes, int count, bool hasCount);
    bool ReadPartitions(TPartitions& partitions);
    bool WritePartitions(const TPartitions& partitions);
    // Sends only the partitions whose flag is set, in order; the others are left as the device has them.
    bool WritePartitions(const TPartitions& partitions, const std::array<bool, 6>& send);
    bool ReadSirenDuration(std::string& text);
    bool WriteSirenDuration(const std::string& text);
    bool ReadEventLimit(std::string& text);
    bool WriteEventLimit(const std::string& text);
    bool ReadSirenOffOnCancel(bool& on);
    bool WriteSirenOffOnCancel(bool on);
    bool ReadExitButtonPartitions(std::array<bool, 6>& flags);
    bool WriteExitButtonPartitions(const std::array<bool, 6>& flags);
    bool ReadZones(TZones& zones);
    bool WriteZones(const TZones& zones);
    // Sends only the zones whose flag is set, in order; the others are left as the device has them.
    bool WriteZones(const TZones& zones, const std::array<bool, 6>& send);

    // --- module lists ----------------------------------------------------------------------
    bool ReadNetworkCount(int& count);
    bool WriteNetworkCount(const std::string& text);
    bool ReadNetworkNumber(int index, std::string& number);
    bool WriteNetworkNumber(int index, const std::string& number);
    bool ReadLinkLossCode(std::string& text);
    bool WriteLinkLossCode(const std::string& text);

    // Told of every command that sets a value (one with '=' in its text) whose answer holds no
    // terminator: the device refused it, or gave no answer in all its tries (`answered` false).
    // The command comes as the log shows it, a master key masked. Unset, nothing is told.
    std::function<void(const std::string& command, bool answered)> OnWriteNotTaken;
    // Told of every command of a run (SendInOrder) left unsent because the device did not take
    // one before it.
    std::function<void(const std::string& command)> OnWriteSkipped;

    TComPortWorker* Worker;
    std::string VersionText;
    int ObjectNumber;
    int Rs485Number = 0;
    bool RouteViaRs485 = false;
    int TransparentState = 0;

private:
    bool own(char lead, const std::string& command, std::string& answer, int tries, int timeoutMs,
             bool log, bool hideKey = false);
    // A value query whose answer text reaches `text` only when `valid` accepts it.
    template <typename Valid>
    bool queryChecked(const std::string& command, std::string& text, Valid valid) {
        std::string answer;
        if (!QueryValue(command, answer) || !valid(answer)) return false;
        text = answer;
        return true;
    }
};
