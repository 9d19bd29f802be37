// The device's answers through the command layer: every operation of the device command set runs
// against answers taken from the input, as the port worker would hand them over, and parses them.
//
// Input: the first byte picks the operation to start with; the rest is the device's answers, one
// per transaction, separated by NUL bytes. The operations then run in their order (wrapping
// round) while answers remain. A reader never raises for an answer: an answer that is no value is
// a failed read, and a value it delivers is one the device can hold (checked here; a value out of
// its range aborts). A writer's text that does not convert raises EConvertError, which ends that
// operation as the page routines' guard ends them; any other escape is a finding.
#include "FuzzSupport.h"

#include "link/ComPortWorker.h"
#include "link/ContactID.h"
#include "link/ConvertError.h"
#include "link/DevTorvix.h"
#include "link/Hex.h"
#include "link/Records.h"
#include "link/SplitBySet.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Folds ASCII letters to upper case, as the port worker compares answers with their terminator.
std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A port worker whose transactions take their answers from the input: the answer is the last
// try's, and the result follows the worker's rule (the terminator in any letter case decides;
// without it a non-empty answer counts unless strict).
class TScriptedWorker : public TComPortWorker {
public:
    explicit TScriptedWorker(std::vector<std::string> answers)
        : TComPortWorker(std::string(), 0, nullptr), answers_(std::move(answers)) {}

    bool SendReceive(const std::string& command, std::string& answer, const std::string& terminator, int tries,
                     int, bool strict, bool, bool) override {
        answer.clear();
        if (command.empty() || tries <= 0) return false;
        if (next_ < answers_.size()) answer = answers_[next_++];
        const std::string term = AsciiUpper(terminator.empty() ? std::string("\r") : terminator);
        if (AsciiUpper(answer).find(term) != std::string::npos) return true;
        return !answer.empty() && !strict;
    }

    bool AnswersLeft() const { return next_ < answers_.size(); }

private:
    std::vector<std::string> answers_;
    size_t next_ = 0;
};

// The fields of a history record and its Contact ID message, as the history page reads them.
void ReadContactId(const std::string& record) {
    TArrayOfString fields;
    SplitBySet(record, " ", fields);
    for (const std::string& field : fields) {
        if (field.size() != 16) continue;
        const TContactID msg = ContactIdFromString(field);
        ContactIdCharsValid(ContactIdToString(msg));
        ContactIdChecksumValid(msg);
        ContactIdAccount(msg);
        ContactIdEventCode(msg);
        ContactIdPartition(msg);
        ContactIdZone(msg);
        ContactIdText(msg);
    }
}

// A delivered value outside what the device keeps is a finding.
void Require(bool holds) {
    if (!holds) std::abort();
}

bool Adc(int v) { return v >= 0 && v <= 1023; }

// A delivered hexadecimal text: its value is at most max (any number of digits).
bool HexAtMost(const std::string& text, int64_t max) { return HexFieldToInt(text) <= max; }

using TOperation = std::function<void(TDevTorvix&)>;

const std::vector<TOperation>& Operations() {
    static const std::vector<TOperation> operations{
        [](TDevTorvix& d) { std::string a; d.Login("1234", a); },
        [](TDevTorvix& d) { std::string a; d.EnterGrandMode(a); },
        [](TDevTorvix& d) { std::string t; d.GetVersion(t); },
        [](TDevTorvix& d) { d.LeaveGrandMode(); d.SendSp(); d.TransparentOn(); d.TransparentOff(); d.Quit(); },
        [](TDevTorvix& d) { d.Restart(false); d.Restart(true); d.LampTest(); d.ClearHistory(); d.SetObjectNumber(0x2A); },
        [](TDevTorvix& d) { uint16_t p = 0; d.ReadHistoryPointer(p); },
        [](TDevTorvix& d) { std::string r; d.ReadHistoryRecord(0x1FF, r); ReadContactId(r); },
        [](TDevTorvix& d) {
            TOutputs o;
            if (d.ReadOutputs(o)) {
                Require(o.Control <= 1 && o.State <= 3);
                d.WriteOutputs(o);
            }
        },
        [](TDevTorvix& d) { bool on = false; if (d.ReadRestartEvent(on)) d.WriteRestartEvent(on); },
        [](TDevTorvix& d) {
            uint8_t item = 0;
            if (d.ReadSpeed(item)) {
                Require(item <= 1);
                d.WriteSpeed(item);
            }
        },
        [](TDevTorvix& d) {
            std::string k;
            if (d.ReadMasterKey(k)) {
                Require(!k.empty() && k.size() <= 4 && std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; }));
                d.WriteMasterKey(k);
            }
        },
        [](TDevTorvix& d) { std::string t; d.ReadAlarmButtons(t); d.WriteAlarmButtons(2); },
        [](TDevTorvix& d) { bool on = false; if (d.ReadSirenOnPanic(on)) d.WriteSirenOnPanic(on); },
        [](TDevTorvix& d) {
            std::string t;
            if (d.ReadKeypadLock(t)) {
                const int64_t minutes = HexFieldToInt(t);
                Require(minutes == 0 || (minutes >= 5 && minutes <= 15));
            }
            d.WriteKeypadLock(true, 3);
        },
        [](TDevTorvix& d) {
            std::string t;
            if (d.ReadAutotestPeriod(t)) {
                Require(HexAtMost(t, 23));
                d.WriteAutotestPeriod(t);
            }
        },
        [](TDevTorvix& d) {
            for (uint8_t loop = 0; loop < 3; ++loop) {
                std::array<int, 5> v{};
                if (d.ReadLoopThresholds(loop, v)) {
                    Require(std::all_of(v.begin(), v.end(), Adc));
                    d.WriteLoopThresholds(loop, v);
                }
            }
        },
        [](TDevTorvix& d) { std::string t; if (d.ReadLoopResistors(t)) d.WriteLoopResistors(t); },
        [](TDevTorvix& d) {
            std::array<int, 3> l{};
            if (d.ReadLoopLevels(l)) Require(std::all_of(l.begin(), l.end(), Adc));
        },
        [](TDevTorvix& d) {
            int count = 0;
            TCodes codes;
            std::string programming;
            if (d.ReadCodes(count, codes, programming)) {
                Require(count >= 0 && count <= 10 && programming.size() == 4 &&
                        std::all_of(programming.begin(), programming.end(), [](char c) { return c >= '0' && c <= '9'; }));
                d.WriteCodes(codes, programming, count, true);
            }
        },
        [](TDevTorvix& d) { TPartitions p; if (d.ReadPartitions(p)) d.WritePartitions(p); },
        [](TDevTorvix& d) {
            std::string t;
            if (d.ReadSirenDuration(t)) {
                Require(HexAtMost(t, 0xFF));
                d.WriteSirenDuration(t);
            }
        },
        [](TDevTorvix& d) {
            std::string t;
            if (d.ReadEventLimit(t)) {
                Require(HexAtMost(t, 0xFF));
                d.WriteEventLimit(t);
            }
        },
        [](TDevTorvix& d) { bool on = false; if (d.ReadSirenOffOnCancel(on)) d.WriteSirenOffOnCancel(on); },
        [](TDevTorvix& d) { std::array<bool, 6> f{}; if (d.ReadExitButtonPartitions(f)) d.WriteExitButtonPartitions(f); },
        [](TDevTorvix& d) {
            TZones z;
            if (d.ReadZones(z)) {
                for (const TZone& zone : z) Require(zone.State <= 2 && zone.Norm <= 1 && zone.Partition <= 6 && zone.Code.size() == 3);
                d.WriteZones(z);
            }
        },
        [](TDevTorvix& d) {
            int n = 0;
            if (d.ReadNetworkCount(n)) {
                Require(n >= 0 && n <= 255);
                d.WriteNetworkCount(std::to_string(n));
            }
        },
        [](TDevTorvix& d) {
            for (int i : {0, 1, 253}) {
                std::string number;
                if (d.ReadNetworkNumber(i, number)) d.WriteNetworkNumber(i, number);
            }
        },
        [](TDevTorvix& d) { std::string t; if (d.ReadLinkLossCode(t)) d.WriteLinkLossCode(t); },
        [](TDevTorvix& d) { std::string a; d.QueryLong("h", a); d.BootQuery("BL", a, false); d.EraseQuery("EE", a, false); },
        [](TDevTorvix& d) { std::string a; d.FlashLineQuery("W0004:11223344:44", a, false); },
    };
    return operations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> answers;
    std::string answer;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            answers.push_back(answer);
            answer.clear();
        } else {
            answer += static_cast<char>(data[i]);
        }
    }
    answers.push_back(answer);

    TScriptedWorker worker(std::move(answers));
    TDevTorvix device(1, &worker);
    const std::vector<TOperation>& operations = Operations();
    const size_t first = data[0] % operations.size();
    for (size_t k = 0; k < operations.size() && worker.AnswersLeft(); ++k) {
        try {
            operations[(first + k) % operations.size()](device);
        } catch (const EConvertError&) {
            // A field that does not convert ends the operation.
        }
    }
    return 0;
}
