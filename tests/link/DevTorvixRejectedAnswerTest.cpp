// Answers that are no value: a refusal ("ERR" and no "OK"), an answer the device never
// completes with "OK", and fields with the wrong number of digits where the device fixes them,
// a character outside their base or a number the device cannot hold. Each reader reports a
// failed read and leaves its out-value as it was, so nothing of such an answer reaches a page
// or the next write.
// Beside them, answers the device may send in other forms than the emulator's own: a value
// whose width the device does not fix, in any number of digits; the outputs' state digit the
// automatic control leaves alone; a history pointer of fewer digits; a programming code
// followed by other characters. Each is read as the value it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>

#include "DevTorvixTestRig.h"
#include "link/Hex.h"

namespace {

using Kind = DeviceEmulator::Kind;

// A reader run with a known out-value; returns the reader's result after checking that the
// out-value is still the known one.
using TReader = std::function<bool(TDevTorvix&)>;

struct TRejectCase {
    const char* name;
    Kind kind;
    std::string command;  // the command whose answer is forced
    std::string answer;   // the answer's value text, sent as a normal answer ending in "OK" ...
    bool raw;             // ... or, when set, the whole line as the device sends it
    TReader read;
    friend void PrintTo(const TRejectCase& c, std::ostream* os) { *os << c.name; }
};

class RejectedAnswerTest : public testing::TestWithParam<TRejectCase> {};

TEST_P(RejectedAnswerTest, IsAFailedReadThatSetsNothing) {
    const TRejectCase& c = GetParam();
    const int address = c.kind == Kind::Module ? kModule : kPanel;
    DevTorvixRig rig(c.kind, address);
    rig.emu.SetReply(c.command, c.raw ? c.answer : DeviceEmulator::Framed(address, c.answer));
    EXPECT_FALSE(c.read(*rig.dev));
    // The forced answer was asked for: the case tests what it says.
    const auto commands = rig.emu.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), c.command), commands.end());
}

// The line a device sends when it refuses a command.
std::string Refusal(int address) { return "+" + HexN(static_cast<uint32_t>(address), 4) + ":ERR\r\n"; }

template <typename T>
TReader Keeps(bool (TDevTorvix::*reader)(T&), T start) {
    return [reader, start](TDevTorvix& d) {
        T value = start;
        const bool ok = (d.*reader)(value);
        EXPECT_EQ(value, start);
        return ok;
    };
}

const TReader kSpeed = Keeps<uint8_t>(&TDevTorvix::ReadSpeed, 9);
const TReader kRestart = Keeps<bool>(&TDevTorvix::ReadRestartEvent, true);
const TReader kSirenOnPanic = Keeps<bool>(&TDevTorvix::ReadSirenOnPanic, true);
const TReader kSirenOffOnCancel = Keeps<bool>(&TDevTorvix::ReadSirenOffOnCancel, true);
const TReader kOutputs = Keeps<TOutputs>(&TDevTorvix::ReadOutputs, TOutputs{1, 3});
const TReader kMasterKey = Keeps<std::string>(&TDevTorvix::ReadMasterKey, "1357");
const TReader kAutotest = Keeps<std::string>(&TDevTorvix::ReadAutotestPeriod, "keep");
const TReader kKeypadLock = Keeps<std::string>(&TDevTorvix::ReadKeypadLock, "keep");
const TReader kAlarmButtons = Keeps<std::string>(&TDevTorvix::ReadAlarmButtons, "keep");
const TReader kSirenDuration = Keeps<std::string>(&TDevTorvix::ReadSirenDuration, "keep");
const TReader kResistors = Keeps<std::string>(&TDevTorvix::ReadLoopResistors, "keep");
const TReader kLevels = Keeps<std::array<int, 3>>(&TDevTorvix::ReadLoopLevels, {7, 7, 7});
const TReader kExitButton = Keeps<std::array<bool, 6>>(&TDevTorvix::ReadExitButtonPartitions,
                                                       {true, false, true, false, true, false});
const TReader kNetworkCount = Keeps<int>(&TDevTorvix::ReadNetworkCount, 77);
const TReader kHistoryPointer = Keeps<uint16_t>(&TDevTorvix::ReadHistoryPointer, 0x5A5A);
const TReader kLinkLossCode = Keeps<std::string>(&TDevTorvix::ReadLinkLossCode, "keep");

bool Thresholds(TDevTorvix& d) {
    std::array<int, 5> values{7, 7, 7, 7, 7};
    const bool ok = d.ReadLoopThresholds(1, values);
    EXPECT_EQ(values, (std::array<int, 5>{7, 7, 7, 7, 7}));
    return ok;
}

bool Zones(TDevTorvix& d) { return ReadZonesThatMustGiveNone(d); }

// The codes page's read: the count, the programming code, then the code records.
bool Codes(TDevTorvix& d) {
    int count = 77;
    TCodes codes;
    codes[0].Code = "keep";
    std::string programming = "keep";
    const bool ok = d.ReadCodes(count, codes, programming);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(programming, "keep");
    EXPECT_EQ(codes[0].Code, "keep");
    return ok;
}

// A code record that is no value fails the codes' read; the count and programming code read
// before it are delivered.
bool CodeRecords(TDevTorvix& d) {
    int count = 77;
    TCodes codes;
    codes[0].Code = "keep";
    std::string programming;
    const bool ok = d.ReadCodes(count, codes, programming);
    EXPECT_EQ(codes[0].Code, "keep");
    return ok;
}

bool ProgrammingCode(TDevTorvix& d) {
    std::string code = "keep";
    const bool ok = d.ReadProgrammingCode(code);
    EXPECT_EQ(code, "keep");
    return ok;
}

bool FirstCode(TDevTorvix& d) {
    TCode code{"keep", {}, false};
    const bool ok = d.ReadCode(1, code);
    EXPECT_EQ(code.Code, "keep");
    return ok;
}

const std::string kZone = "01113000";

std::string SixZones(const std::string& first) { return first + " " + kZone + " " + kZone + " " + kZone + " " + kZone + " " + kZone; }

INSTANTIATE_TEST_SUITE_P(
    Refusals, RejectedAnswerTest,
    testing::Values(
        TRejectCase{"PanelProgrammingCode", Kind::Panel, "kB", Refusal(kPanel), true, Codes},
        TRejectCase{"PanelRestartEvent", Kind::Panel, "r", Refusal(kPanel), true, kRestart},
        TRejectCase{"PanelSirenOnPanic", Kind::Panel, "yt", Refusal(kPanel), true, kSirenOnPanic},
        TRejectCase{"PanelSirenOffOnCancel", Kind::Panel, "yc", Refusal(kPanel), true, kSirenOffOnCancel},
        TRejectCase{"PanelSpeed", Kind::Panel, "b", Refusal(kPanel), true, kSpeed},
        TRejectCase{"ModuleRestartEvent", Kind::Module, "r", Refusal(kModule), true, kRestart},
        TRejectCase{"ModuleNetworkCount", Kind::Module, "k", Refusal(kModule), true, kNetworkCount},
        TRejectCase{"ModuleNetworkCountWithoutOk", Kind::Module, "k", "+000A:3?\r\n", true, kNetworkCount},
        // The device's answer complete but for its terminator: still no value.
        TRejectCase{"PanelMasterKeyWithoutOk", Kind::Panel, "FMR", "+0001:2468\r\n", true, kMasterKey}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Fields, RejectedAnswerTest,
    testing::Values(
        TRejectCase{"SpeedItemSeven", Kind::Panel, "b", "7", false, kSpeed},
        TRejectCase{"SpeedItemThreeHundred", Kind::Panel, "b", "300", false, kSpeed},
        TRejectCase{"SpeedItemMinusOne", Kind::Panel, "b", "-1", false, kSpeed},
        TRejectCase{"SelfTestTwentyFourHours", Kind::Panel, "AA", "18", false, kAutotest},
        TRejectCase{"KeypadLockFourMinutes", Kind::Panel, "bk", "04", false, kKeypadLock},
        TRejectCase{"KeypadLockSixteenMinutes", Kind::Panel, "bk", "10", false, kKeypadLock},
        TRejectCase{"LoopLevelAllOnes", Kind::Panel, "a", "FFFFFFFF 200 200", false, kLevels},
        TRejectCase{"LoopLevelAboveAdc", Kind::Panel, "a", "200 400 200", false, kLevels},
        TRejectCase{"ThresholdOfNineDigits", Kind::Panel, "t0", "1000003FF 001 002 003 004", false, Thresholds},
        TRejectCase{"ThresholdAboveAdc", Kind::Panel, "t0", "001 002 003 004 400", false, Thresholds},
        TRejectCase{"NetworkCountOfTenDigits", Kind::Module, "k", "FFFFFFFFFF", false, kNetworkCount},
        TRejectCase{"HistoryPointerOfEightDigits", Kind::Module, "FP", "X12345678", false, kHistoryPointer},
        TRejectCase{"MasterKeyOfTwelveDigits", Kind::Panel, "FMR", "123456789012", false, kMasterKey},
        TRejectCase{"MasterKeyMinusFive", Kind::Panel, "FMR", "-5", false, kMasterKey},
        TRejectCase{"MasterKeyPlusTwelve", Kind::Panel, "FMR", "+12", false, kMasterKey},
        TRejectCase{"ZoneStateNine", Kind::Panel, "z", SixZones("91113000"), false, Zones},
        TRejectCase{"ZoneNormalStateNine", Kind::Panel, "z", SixZones("09113000"), false, Zones},
        TRejectCase{"ZonePartitionNine", Kind::Panel, "z", SixZones("01913000"), false, Zones},
        TRejectCase{"CodeRecordNotDigits", Kind::Panel, "k1", "AB!?010", false, FirstCode},
        TRejectCase{"CodeRecordOfFourCharacters", Kind::Panel, "k1", "AB!?", false, FirstCode},
        TRejectCase{"CodeRecordInTheCodesRead", Kind::Panel, "k1", "AB!?010", false, CodeRecords},
        TRejectCase{"ProgrammingCodeOfTwoDigits", Kind::Panel, "kB", "12", false, ProgrammingCode},
        TRejectCase{"CodeCountTwelve", Kind::Panel, "k", "C", false, Codes},
        // By AT commands the state is the value the page shows and writes back: a digit
        // beyond the four states is none of them.
        TRejectCase{"OutputsByAtStateFive", Kind::Panel, "e", "15", false, kOutputs},
        TRejectCase{"KeypadLockFourMinutesOneDigit", Kind::Panel, "bk", "4", false, kKeypadLock},
        TRejectCase{"SelfTestTwentyFourHoursThreeDigits", Kind::Panel, "AA", "018", false, kAutotest},
        TRejectCase{"ThresholdWithSign", Kind::Panel, "t0", "+1E 12C 1C2 258 3B6", false, Thresholds},
        TRejectCase{"ProgrammingCodeNotFourDigits", Kind::Panel, "kB", "95A3FFF", false, ProgrammingCode},
        TRejectCase{"HistoryPointerOnlyMark", Kind::Module, "FP", "P", false, kHistoryPointer},
        TRejectCase{"OutputsControlNotADigit", Kind::Panel, "e", "X0", false, kOutputs},
        TRejectCase{"AlarmButtonsModeThree", Kind::Panel, "c", "3", false, kAlarmButtons},
        TRejectCase{"SirenDurationOfThreeDigits", Kind::Panel, "y", "100", false, kSirenDuration},
        TRejectCase{"ExitButtonSeventhPartition", Kind::Panel, "x", "40", false, kExitButton},
        TRejectCase{"ResistorPairNotHex", Kind::Panel, "M", "0805G00A05030303FFFF", false, kResistors},
        TRejectCase{"LinkLossCodeOfThreeCharacters", Kind::Module, "AF", "135", false, kLinkLossCode}),
    [](const auto& info) { return std::string(info.param.name); });

// --- answers that carry a value --------------------------------------------------------------

// A reader run from a known out-value; returns the reader's result after checking the value
// it delivered.
struct TAcceptCase {
    const char* name;
    Kind kind;
    std::string command;  // the command whose answer is forced
    std::string answer;   // the answer's value text, sent as a normal answer ending in "OK"
    TReader read;
    friend void PrintTo(const TAcceptCase& c, std::ostream* os) { *os << c.name; }
};

class AcceptedAnswerTest : public testing::TestWithParam<TAcceptCase> {};

TEST_P(AcceptedAnswerTest, IsReadAsTheValueItCarries) {
    const TAcceptCase& c = GetParam();
    const int address = c.kind == Kind::Module ? kModule : kPanel;
    DevTorvixRig rig(c.kind, address);
    rig.emu.SetReply(c.command, DeviceEmulator::Framed(address, c.answer));
    EXPECT_TRUE(c.read(*rig.dev));
    const auto commands = rig.emu.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), c.command), commands.end());
}

template <typename T>
TReader Gives(bool (TDevTorvix::*reader)(T&), T start, T expected) {
    return [reader, start, expected](TDevTorvix& d) {
        T value = start;
        const bool ok = (d.*reader)(value);
        EXPECT_EQ(value, expected);
        return ok;
    };
}

TReader ThresholdsOfLoop1(std::array<int, 5> expected) {
    return [expected](TDevTorvix& d) {
        std::array<int, 5> values{7, 7, 7, 7, 7};
        const bool ok = d.ReadLoopThresholds(1, values);
        EXPECT_EQ(values, expected);
        return ok;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Values, AcceptedAnswerTest,
    testing::Values(
        // Control 0, and a state digit outside 0..3 leaves the state as it was.
        TAcceptCase{"OutputsAutomaticStateFive", Kind::Panel, "e", "05",
                    Gives<TOutputs>(&TDevTorvix::ReadOutputs, TOutputs{1, 3}, TOutputs{0, 3})},
        // Values without a fixed width: any number of digits, the range decides.
        TAcceptCase{"KeypadLockTenMinutesOneDigit", Kind::Panel, "bk", "A",
                    Gives<std::string>(&TDevTorvix::ReadKeypadLock, "keep", "A")},
        TAcceptCase{"KeypadLockOffOneDigit", Kind::Panel, "bk", "0",
                    Gives<std::string>(&TDevTorvix::ReadKeypadLock, "keep", "0")},
        TAcceptCase{"SelfTestSevenHoursOneDigit", Kind::Panel, "AA", "7",
                    Gives<std::string>(&TDevTorvix::ReadAutotestPeriod, "keep", "7")},
        TAcceptCase{"ExitButtonFirstPartitionOneDigit", Kind::Panel, "x", "1",
                    Gives<std::array<bool, 6>>(&TDevTorvix::ReadExitButtonPartitions,
                                               {false, true, false, true, false, true},
                                               {true, false, false, false, false, false})},
        TAcceptCase{"ModuleNetworkCountOneDigit", Kind::Module, "k", "3",
                    Gives<int>(&TDevTorvix::ReadNetworkCount, 77, 3)},
        TAcceptCase{"ThresholdsOfTwoAndThreeDigits", Kind::Panel, "t0", "1E 12C 1C2 258 3B6",
                    ThresholdsOfLoop1({30, 300, 450, 600, 950})},
        TAcceptCase{"LevelsOfThreeAndOneDigits", Kind::Panel, "a", "17C 208 A",
                    Gives<std::array<int, 3>>(&TDevTorvix::ReadLoopLevels, {7, 7, 7}, {380, 520, 10})},
        TAcceptCase{"LevelsWithLeadingZeros", Kind::Panel, "a", "0003FF 0 00000000001",
                    Gives<std::array<int, 3>>(&TDevTorvix::ReadLoopLevels, {7, 7, 7}, {1023, 0, 1})},
        TAcceptCase{"CodeCountOfTwoDigits", Kind::Panel, "k", "02",
                    Gives<int>(&TDevTorvix::ReadCodeCount, 77, 2)},
        TAcceptCase{"SirenDurationOneDigit", Kind::Panel, "y", "A",
                    Gives<std::string>(&TDevTorvix::ReadSirenDuration, "keep", "A")},
        TAcceptCase{"EventLimitOneDigit", Kind::Panel, "CA", "5",
                    Gives<std::string>(&TDevTorvix::ReadEventLimit, "keep", "5")},
        TAcceptCase{"SpeedItemOfTwoDigits", Kind::Panel, "b", "01",
                    Gives<uint8_t>(&TDevTorvix::ReadSpeed, 9, 1)},
        // The key is the decimal number in the answer, written without leading zeros.
        TAcceptCase{"MasterKeyOfThreeDigits", Kind::Panel, "FMR", "123",
                    Gives<std::string>(&TDevTorvix::ReadMasterKey, "1357", "123")},
        // The pointer is read from the characters after the mark, fewer than four included.
        TAcceptCase{"HistoryPointerOfTwoDigits", Kind::Module, "FP", "P64",
                    Gives<uint16_t>(&TDevTorvix::ReadHistoryPointer, 0x5A5A, 0x64)},
        TAcceptCase{"HistoryPointerOfOneDigit", Kind::Module, "FP", "P7",
                    Gives<uint16_t>(&TDevTorvix::ReadHistoryPointer, 0x5A5A, 7)},
        // The programming code is the answer's first four characters, whatever follows.
        TAcceptCase{"ProgrammingCodeFollowedByOtherCharacters", Kind::Panel, "kB", "9563FFF",
                    Gives<std::string>(&TDevTorvix::ReadProgrammingCode, "keep", "9563")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
