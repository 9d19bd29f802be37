// The panel's settings commands against the emulated panel: what a write leaves in the panel,
// what a read delivers, and how odd answers are judged.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "DevTorvixTestRig.h"
#include "link/ConvertError.h"
#include "link/Hex.h"

namespace {

using Frames = std::vector<std::string>;

// Wraps a bare answer body in the panel's frame for SetReply.
std::string framed(const std::string& text) { return DeviceEmulator::Framed(kPanel, text); }

// A default rig, which the panel tests use: its frames start "+0001" and its state is read through
// emu.Panel().
class DevTorvixPanelTest : public testing::Test {
protected:
    DevTorvixRig rig;
    TDevTorvix& dev = *rig.dev;
    DeviceEmulator& emu = rig.emu;
};

// The write order fixes the frame list: outputs {1, 2} go out as "e=12" (control digit, then state
// digit), and the keypad lock switched on with 0 minutes goes out as "bk=05", which the panel
// keeps as 5.
TEST_F(DevTorvixPanelTest, GeneralSettingsWriteThenRead) {
    ASSERT_TRUE(dev.WriteOutputs({1, 2}));
    ASSERT_TRUE(dev.WriteRestartEvent(true));
    ASSERT_TRUE(dev.WriteSpeed(1));
    ASSERT_TRUE(dev.WriteAlarmButtons(2));
    ASSERT_TRUE(dev.WriteSirenOnPanic(true));
    ASSERT_TRUE(dev.WriteKeypadLock(true, 0));
    // HexN(12, 2) makes "0C", 12 in two hex digits, sent as "AA=0C".
    ASSERT_TRUE(dev.WriteAutotestPeriod(HexN(12, 2)));
    EXPECT_EQ(rig.Frames(), (Frames{"+0001e=12", "+0001r=1", "+0001b=1", "+0001c=2", "+0001yt=1",
                                    "+0001bk=05", "+0001AA=0C"}));

    const PanelState p = emu.Panel();
    EXPECT_EQ(p.outputsControl, 1);
    EXPECT_EQ(p.outputsState, 2);
    EXPECT_TRUE(p.restartEvent);
    EXPECT_EQ(p.speedItem, 1);
    EXPECT_EQ(p.alarmButtons, 2);
    EXPECT_TRUE(p.sirenOnPanic);
    EXPECT_EQ(p.keypadLockMinutes, 5);
    EXPECT_EQ(p.autotestHours, 12);

    TOutputs outputs;
    ASSERT_TRUE(dev.ReadOutputs(outputs));
    EXPECT_EQ(outputs, (TOutputs{1, 2}));
    bool on = false;
    ASSERT_TRUE(dev.ReadRestartEvent(on));
    EXPECT_TRUE(on);
    uint8_t speed = 0;
    ASSERT_TRUE(dev.ReadSpeed(speed));
    EXPECT_EQ(speed, 1);
    std::string text;
    ASSERT_TRUE(dev.ReadAlarmButtons(text));
    EXPECT_EQ(text, "2");
    on = false;
    ASSERT_TRUE(dev.ReadSirenOnPanic(on));
    EXPECT_TRUE(on);
    ASSERT_TRUE(dev.ReadKeypadLock(text));
    // The keypad lock and autotest answers come back as hex fields, hence HexFieldToInt.
    EXPECT_EQ(HexFieldToInt(text), 5);
    ASSERT_TRUE(dev.ReadAutotestPeriod(text));
    EXPECT_EQ(HexFieldToInt(text), 12);

    // And back off again.
    ASSERT_TRUE(dev.WriteKeypadLock(false, 7));
    ASSERT_TRUE(dev.WriteRestartEvent(false));
    ASSERT_TRUE(dev.WriteSirenOnPanic(false));
    // Switching the lock off sends "bk=00" whatever minutes are given, so the 7 is dropped and the
    // panel holds 0.
    EXPECT_EQ(emu.Panel().keypadLockMinutes, 0);
    ASSERT_TRUE(dev.ReadKeypadLock(text));
    EXPECT_EQ(text, "00");
    ASSERT_TRUE(dev.ReadRestartEvent(on));
    EXPECT_FALSE(on);
    ASSERT_TRUE(dev.ReadSirenOnPanic(on));
    EXPECT_FALSE(on);
    // Frame 14 is that off write: seven writes (frames 0 to 6) and seven reads (7 to 13) come
    // before it.
    EXPECT_EQ(rig.Frames().at(14), "+0001bk=00");
}

// One answer to the outputs query: two characters, the control digit and then the state digit.
struct OutputsCase {
    const char* name;
    std::string text;
    bool result;
    TOutputs outputs;  // starting from {1, 3}
    friend void PrintTo(const OutputsCase& c, std::ostream* os) { *os << c.name; }
};

class ReadOutputsTest : public testing::TestWithParam<OutputsCase> {};

// The answer to "e" is replaced; outputs start at {1, 3}, so a refused answer shows as that pair
// unchanged.
TEST_P(ReadOutputsTest, DecodesTheTwoCharacters) {
    DevTorvixRig rig;
    rig.emu.SetReply("e", framed(GetParam().text));
    TOutputs outputs{1, 3};
    EXPECT_EQ(rig.dev->ReadOutputs(outputs), GetParam().result);
    EXPECT_EQ(outputs, GetParam().outputs);
}

// Anything but exactly two characters, or a non-digit in either place, is refused and leaves {1,
// 3}.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadOutputsTest,
    testing::Values(OutputsCase{"ByAtSecondOn", "12", true, {1, 2}},
                    OutputsCase{"AutomaticBothOff", "00", true, {0, 0}},
                    // Under the automatic control a state digit beyond 0..3 leaves the state.
                    OutputsCase{"AutomaticStateOutOfRange", "05", true, {0, 3}},
                    // By AT commands it is no state the outputs can take: no value.
                    OutputsCase{"ByAtStateOutOfRange", "15", false, {1, 3}},
                    OutputsCase{"ControlNotADigit", "X0", false, {1, 3}},
                    OutputsCase{"ThreeCharacters", "120", false, {1, 3}},
                    OutputsCase{"OneCharacter", "1", false, {1, 3}},
                    OutputsCase{"Empty", "", false, {1, 3}},
                    OutputsCase{"NonDigitState", "0X", false, {1, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevTorvixPanelTest, MasterKeyTravelsMasked) {
    ASSERT_TRUE(dev.WriteMasterKey("2468"));
    EXPECT_EQ(emu.Panel().masterKey, "2468");
    std::string key;
    ASSERT_TRUE(dev.ReadMasterKey(key));
    EXPECT_EQ(key, "2468");
    EXPECT_EQ(rig.Frames(), (Frames{"+0001FMW=2468", "+0001FMR"}));
    // The frames above carry the key in clear, yet no line of the rig's log may contain it.
    for (const std::string& line : rig.log.Lines()) EXPECT_EQ(line.find("2468"), std::string::npos) << line;
}

TEST_F(DevTorvixPanelTest, MasterKeyReadAsNumber) {
    std::string key;
    emu.UpdatePanel([](PanelState& p) { p.masterKey = "0042"; });
    ASSERT_TRUE(dev.ReadMasterKey(key));
    // The key is read as a number, so "0042" comes back without its leading zeros.
    EXPECT_EQ(key, "42");
    // An answer that holds no number is a failed read: the key stays as it was.
    emu.SetReply("FMR", framed("KEY"));
    EXPECT_FALSE(dev.ReadMasterKey(key));
    EXPECT_EQ(key, "42");
}

TEST_F(DevTorvixPanelTest, SpeedThatIsNoNumberIsNotRead) {
    // An answer to "b" that holds no number leaves the preset 7.
    emu.SetReply("b", framed("fast"));
    uint8_t item = 7;
    EXPECT_FALSE(dev.ReadSpeed(item));
    EXPECT_EQ(item, 7);
}

TEST_F(DevTorvixPanelTest, LoopThresholdsWriteThenRead) {
    const std::array<int, 5> loop1{1023, 800, 600, 400, 0};
    // Loop 1 is sent as "t0" plus the threshold index; each value is three hex digits: 1023 ->
    // 3FF, 800 -> 320, 600 -> 258, 400 -> 190, 0 -> 000.
    ASSERT_TRUE(dev.WriteLoopThresholds(1, loop1));
    EXPECT_EQ(rig.Frames(), (Frames{"+0001t00=3FF", "+0001t01=320", "+0001t02=258", "+0001t03=190",
                                    "+0001t04=000"}));
    EXPECT_EQ(emu.Panel().thresholds[0], loop1);

    // The panel's thresholds[2] is loop 3, read with "t2": loops count from 1 in the call and from
    // 0 on the wire.
    emu.UpdatePanel([](PanelState& p) { p.thresholds[2] = {1, 2, 3, 0x3FE, 0x3FF}; });
    emu.ClearLog();
    std::array<int, 5> read{};
    ASSERT_TRUE(dev.ReadLoopThresholds(3, read));
    EXPECT_EQ(read, (std::array<int, 5>{1, 2, 3, 0x3FE, 0x3FF}));
    ASSERT_TRUE(dev.ReadLoopThresholds(1, read));
    EXPECT_EQ(read, loop1);
    EXPECT_EQ(rig.Frames(), (Frames{"+0001t2", "+0001t0"}));
}

struct FieldsCase {
    const char* name;
    std::string text;
    bool result;
    std::array<int, 5> values;  // starting from all 7
    friend void PrintTo(const FieldsCase& c, std::ostream* os) { *os << c.name; }
};

class LoopThresholdFieldsTest : public testing::TestWithParam<FieldsCase> {};

TEST_P(LoopThresholdFieldsTest, NeedsFiveHexFields) {
    DevTorvixRig rig;
    // Loop 2 is queried as "t1"; all five values start at 7, so a refused answer shows them
    // unchanged.
    rig.emu.SetReply("t1", framed(GetParam().text));
    std::array<int, 5> values{7, 7, 7, 7, 7};
    EXPECT_EQ(rig.dev->ReadLoopThresholds(2, values), GetParam().result);
    EXPECT_EQ(values, GetParam().values);
}

// Fields are split at each single blank, so a double blank makes an empty field; "400" is 1024,
// one past the ADC range, and is refused.
INSTANTIATE_TEST_SUITE_P(
    Answers, LoopThresholdFieldsTest,
    testing::Values(FieldsCase{"Five", "010 020 030 040 3ff", true, {16, 32, 48, 64, 1023}},
                    FieldsCase{"SixthIgnored", "001 002 003 004 005 ZZ", true, {1, 2, 3, 4, 5}},
                    FieldsCase{"Four", "001 002 003 004", false, {7, 7, 7, 7, 7}},
                    FieldsCase{"Nothing", "", false, {7, 7, 7, 7, 7}},
                    FieldsCase{"DoubleBlankGivesEmptyField", "001 002  004 005", false, {7, 7, 7, 7, 7}},
                    FieldsCase{"NonHex", "001 002 003 004 00X", false, {7, 7, 7, 7, 7}},
                    // An ADC code 0..1023 in as many hexadecimal digits as the panel sends.
                    FieldsCase{"TwoDigits", "01 002 003 004 005", true, {1, 2, 3, 4, 5}},
                    FieldsCase{"AboveAdc", "001 002 003 004 400", false, {7, 7, 7, 7, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevTorvixPanelTest, LoopResistorsAndLevels) {
    const std::string nominals = "0A1B2C030405FF0607FF";
    // The resistor nominals go out as one string after "M=" and come back unchanged.
    ASSERT_TRUE(dev.WriteLoopResistors(nominals));
    EXPECT_EQ(emu.Panel().loopResistors, nominals);
    std::string text;
    ASSERT_TRUE(dev.ReadLoopResistors(text));
    EXPECT_EQ(text, nominals);

    emu.UpdatePanel([](PanelState& p) { p.levels = {0, 1023, 77}; });
    std::array<int, 3> levels{};
    // Levels are three blank-separated fields read with "a"; fewer fields, or a field with a sign,
    // is refused and leaves the levels as they were.
    ASSERT_TRUE(dev.ReadLoopLevels(levels));
    EXPECT_EQ(levels, (std::array<int, 3>{0, 1023, 77}));

    emu.SetReply("a", framed("001 002"));
    EXPECT_FALSE(dev.ReadLoopLevels(levels));
    EXPECT_EQ(levels, (std::array<int, 3>{0, 1023, 77}));
    emu.SetReply("a", framed("001 002 -03"));
    EXPECT_FALSE(dev.ReadLoopLevels(levels));
    EXPECT_EQ(levels, (std::array<int, 3>{0, 1023, 77}));
    EXPECT_EQ(rig.Frames(), (Frames{"+0001M=" + nominals, "+0001M", "+0001a", "+0001a", "+0001a"}));
}

// Codes are read as the count ("k"), the programming code ("kB"), then one record per code up to
// the count: "k1" to "k3".
TEST_F(DevTorvixPanelTest, CodesRead) {
    emu.UpdatePanel([](PanelState& p) {
        p.codesCount = 3;
        p.programmingCode = "4321";
        p.codes[0] = "1234051";  // partitions 1 and 3, duress
        p.codes[1] = "9876200";  // partition 6
        p.codes[2] = "0000000";
        p.codes[3] = "5555010";  // beyond the count: not asked
    });
    int count = -1;
    TCodes codes;
    codes[3].Code = "keep";
    std::string programming;
    ASSERT_TRUE(dev.ReadCodes(count, codes, programming));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(programming, "4321");
    // A record is four code digits, two hex digits of partition mask and a duress digit: 0x05 sets
    // bits 0 and 2 (partitions 1 and 3), and 0x20 sets bit 5 (partition 6).
    EXPECT_EQ(codes[0], (TCode{"1234", {true, false, true, false, false, false}, true}));
    EXPECT_EQ(codes[1], (TCode{"9876", {false, false, false, false, false, true}, false}));
    EXPECT_EQ(codes[2], (TCode{"0000", {}, false}));
    // Code 4 lies beyond the count of 3, so its slot keeps the marker.
    EXPECT_EQ(codes[3].Code, "keep");
    EXPECT_EQ(rig.Frames(), (Frames{"+0001k", "+0001kB", "+0001k1", "+0001k2", "+0001k3"}));
}

struct CountCase {
    const char* name;
    std::string countText;
    int count;  // -1: the count is no value and nothing more is asked
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class ReadCodesCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(ReadCodesCountTest, AsksAsManyRecords) {
    DevTorvixRig rig;
    rig.emu.SetReply("k", framed(GetParam().countText));
    int count = -1;
    TCodes codes;
    std::string programming;
    EXPECT_EQ(rig.dev->ReadCodes(count, codes, programming), GetParam().count >= 0);
    EXPECT_EQ(count, GetParam().count);
    const Frames frames = rig.Frames();
    if (GetParam().count < 0) {
        EXPECT_EQ(frames, (Frames{"+0001k"}));
        return;
    }
    // One frame for the count, one for the programming code, then one per code: count 10 gives 12
    // frames, the last "kA" (10 in hex).
    ASSERT_EQ(frames.size(), 2u + static_cast<std::size_t>(GetParam().count));
    if (GetParam().count == 10) {
        EXPECT_EQ(frames.back(), "+0001kA");
    }
    // With any code asked, the first slot takes the emulator's stored first code; with count 0 it
    // stays empty.
    EXPECT_EQ(codes[0].Code, GetParam().count > 0 ? "1234" : "");
}

// The panel keeps at most ten codes: a count beyond them, or none at all, is no value; the
// count's digits are as many as the panel sends.
INSTANTIATE_TEST_SUITE_P(Answers, ReadCodesCountTest,
                         testing::Values(CountCase{"Ten", "A", 10}, CountCase{"Twelve", "C", -1},
                                         CountCase{"NotHex", "many", -1}, CountCase{"TwoDigits", "02", 2},
                                         CountCase{"Empty", "", -1}, CountCase{"None", "0", 0},
                                         CountCase{"Two", "2", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevTorvixPanelTest, CodesReadStopsAtAShortRecord) {
    emu.UpdatePanel([](PanelState& p) {
        p.codesCount = 3;
        p.codes[0] = "1111010";
    });
    // The second record is one character short; the read stops there with a failure.
    emu.SetReply("k2", framed("222201"));
    int count = 0;
    TCodes codes;
    std::string programming;
    EXPECT_FALSE(dev.ReadCodes(count, codes, programming));
    EXPECT_EQ(codes[0].Code, "1111");  // read before the failure: kept
    EXPECT_EQ(codes[1].Code, "");
    // No record after the bad one is asked.
    EXPECT_EQ(rig.Frames().back(), "+0001k2");

    // A record of full length with a non-hex partition mask is refused as well.
    emu.SetReply("k2", framed("2222XY0"));
    EXPECT_FALSE(dev.ReadCodes(count, codes, programming));
}

// The write order is the programming code first (with "000" appended), then the count if asked,
// then all ten codes "k1" to "kA".
TEST_F(DevTorvixPanelTest, CodesWrite) {
    TCodes codes;
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = TCode{std::to_string(1000 + i), {}, false};
    codes[0].Partitions = {true, false, true, false, false, false};
    codes[0].Duress = true;
    codes[9].Partitions = {true, true, true, true, true, true};
    ASSERT_TRUE(dev.WriteCodes(codes, "7777", 10, true));
    const Frames frames = rig.Frames();
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_EQ(frames[0], "+0001kB=7777000");
    EXPECT_EQ(frames[1], "+0001k=A");
    // Code 1 is "1000" + mask 05 (partitions 1 and 3) + duress 1; code 10 is "1009" + 3F (all six)
    // + 0.
    EXPECT_EQ(frames[2], "+0001k1=1000051");
    EXPECT_EQ(frames[11], "+0001kA=10093F0");
    const PanelState p = emu.Panel();
    EXPECT_EQ(p.programmingCode, "7777");
    EXPECT_EQ(p.codesCount, 10);
    EXPECT_EQ(p.codes[0], "1000051");
    EXPECT_EQ(p.codes[9], "10093F0");

    // Without a count the ten codes are written and no "k=" is sent.
    emu.ClearLog();
    codes[4].Code = "4444";
    // With the count flag off, the count 2 is not sent and all ten codes go out: 11 frames.
    ASSERT_TRUE(dev.WriteCodes(codes, "7777", 2, false));
    EXPECT_EQ(rig.emu.ReceivedCount(), 11u);
    EXPECT_EQ(emu.Panel().codes[4], "4444000");

    int count = 0;
    TCodes back;
    std::string programming;
    ASSERT_TRUE(dev.ReadCodes(count, back, programming));
    // The codes read back equal those written, with code 5 now "4444".
    EXPECT_EQ(back, codes);
}

TEST_F(DevTorvixPanelTest, CodesWriteToASilentPanelSendsOnlyTheFirstCommand) {
    emu.SetSilent(true);
    TCodes codes;
    EXPECT_FALSE(dev.WriteCodes(codes, "1111", 10, true));
    // The first command is sent three times without an answer and the write gives up; no count or
    // code frame follows.
    EXPECT_EQ(rig.Frames(), (Frames{"+0001kB=1111000", "+0001kB=1111000", "+0001kB=1111000"}));
}

// Gives six partitions with states 0, 1, 2, 0, 1, 2, exit delays 5, 15, 25, 35, 45 and 255, and
// one flag set in each.
TPartitions samplePartitions() {
    TPartitions parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].State = static_cast<uint8_t>(i % 3);
        parts[i].ExitDelay = static_cast<uint8_t>(10 * i + 5);
    }
    parts[0].Quick1 = parts[1].Quick2 = parts[2].Empty = true;
    parts[3].Siren = parts[4].Hours24 = parts[5].Fire = true;
    parts[5].ExitDelay = 255;
    return parts;
}

TEST_F(DevTorvixPanelTest, PartitionsWriteThenRead) {
    const TPartitions parts = samplePartitions();
    ASSERT_TRUE(dev.WritePartitions(parts));
    const Frames frames = rig.Frames();
    ASSERT_EQ(frames.size(), 6u);
    // A record is the state digit, six flag digits and the exit delay in two hex digits: partition
    // 1 is 0, 100000, 05; partition 6 is 2, 000001, FF.
    EXPECT_EQ(frames[0], "+0001p1=010000005");
    EXPECT_EQ(frames[5], "+0001p6=2000001FF");
    const PanelState p = emu.Panel();
    EXPECT_EQ(p.partitions[0], "010000005");
    // Partition 4: state 0, the fourth flag set, delay 35 = 0x23.
    EXPECT_EQ(p.partitions[3], "000010023");
    EXPECT_EQ(p.partitions[5], "2000001FF");

    TPartitions back;
    ASSERT_TRUE(dev.ReadPartitions(back));
    EXPECT_EQ(back, parts);
}

TEST_F(DevTorvixPanelTest, PartitionsWriteStopsAtTheFirstFailure) {
    const TPartitions parts = samplePartitions();
    const std::string third = "p3=200100019";
    // The third record gets no answer three times; the write stops there, so partitions 3 to 6
    // keep the emulator's fresh values.
    emu.SetSilentFor(third, 3);
    EXPECT_FALSE(dev.WritePartitions(parts));
    EXPECT_EQ(rig.Frames(), (Frames{"+0001p1=010000005", "+0001p2=10100000F", "+0001" + third,
                                    "+0001" + third, "+0001" + third}));
    const PanelState p = emu.Panel();
    const PanelState fresh;
    EXPECT_EQ(p.partitions[0], "010000005");
    EXPECT_EQ(p.partitions[1], "10100000F");
    for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(p.partitions[i], fresh.partitions[i]) << i;
}

// An answer body for the partitions or zones query, and whether the read must accept it.
struct RecordsCase {
    const char* name;
    std::string text;
    bool result;
    friend void PrintTo(const RecordsCase& c, std::ostream* os) { *os << c.name; }
};

class ReadPartitionsTest : public testing::TestWithParam<RecordsCase> {};

// The answer to "p" is replaced; on a refused answer all six partitions must be as before.
TEST_P(ReadPartitionsTest, ChangesNothingUnlessAllSixAreGood) {
    DevTorvixRig rig;
    rig.emu.SetReply("p", framed(GetParam().text));
    const TPartitions before = samplePartitions();
    TPartitions parts = before;
    EXPECT_EQ(rig.dev->ReadPartitions(parts), GetParam().result);
    if (!GetParam().result) {
        EXPECT_EQ(parts, before);
    }
}

// Six nine-character records separated by single blanks, 59 characters: substr(0, 49) keeps five
// records, substr(10) drops the first record with its blank, and substr(0, 58) drops the last
// delay digit.
const std::string kSixParts = "100000001 000000002 000000003 000000004 000000005 000000006";

// Each record must be exactly nine characters, with its state digit 0 to 2, its flags 0 or 1 and
// its delay in hex; anything past six records is ignored.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadPartitionsTest,
    testing::Values(RecordsCase{"Six", kSixParts, true},
                    RecordsCase{"SeventhIgnored", kSixParts + " junk", true},
                    RecordsCase{"Five", kSixParts.substr(0, 49), false},
                    RecordsCase{"ShortRecord", "10000000 " + kSixParts.substr(10), false},
                    RecordsCase{"LongRecord", "1000000010 " + kSixParts.substr(10), false},
                    RecordsCase{"BadStateDigit", "X" + kSixParts.substr(1), false},
                    RecordsCase{"StateThree", "3" + kSixParts.substr(1), false},
                    RecordsCase{"FlagTwo", "12" + kSixParts.substr(2), false},
                    RecordsCase{"BadLastDelay", kSixParts.substr(0, 58) + "G", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevTorvixPanelTest, PartitionCommonSettings) {
    ASSERT_TRUE(dev.WriteSirenDuration("200"));
    ASSERT_TRUE(dev.WriteEventLimit("5"));
    ASSERT_TRUE(dev.WriteSirenOffOnCancel(true));
    ASSERT_TRUE(dev.WriteExitButtonPartitions({true, false, false, false, false, true}));
    // Siren duration 200 goes as "C8", event limit 5 as "05", and the exit-button flags for
    // partitions 1 and 6 as mask 0x21 (bits 0 and 5).
    EXPECT_EQ(rig.Frames(), (Frames{"+0001y=C8", "+0001CA=05", "+0001yc=1", "+0001x=21"}));
    PanelState p = emu.Panel();
    EXPECT_EQ(p.sirenDuration, 200);
    EXPECT_EQ(p.eventLimit, 5);
    EXPECT_TRUE(p.sirenOffOnCancel);
    EXPECT_EQ(p.exitButtonMask, 0x21);

    std::string text;
    ASSERT_TRUE(dev.ReadSirenDuration(text));
    EXPECT_EQ(HexFieldToInt(text), 200);
    ASSERT_TRUE(dev.ReadEventLimit(text));
    EXPECT_EQ(HexFieldToInt(text), 5);
    bool on = false;
    ASSERT_TRUE(dev.ReadSirenOffOnCancel(on));
    EXPECT_TRUE(on);
    std::array<bool, 6> flags{};
    ASSERT_TRUE(dev.ReadExitButtonPartitions(flags));
    EXPECT_EQ(flags, (std::array<bool, 6>{true, false, false, false, false, true}));

    // Texts that are no numbers are refused before anything is sent.
    emu.ClearLog();
    // Conversion fails before any frame is built, hence no frame is received.
    EXPECT_THROW(dev.WriteSirenDuration("1 min"), EConvertError);
    EXPECT_THROW(dev.WriteEventLimit(""), EConvertError);
    EXPECT_EQ(emu.ReceivedCount(), 0u);

    emu.SetReply("x", framed("2X"));
    // A mask that is no hex number leaves the flags as they were.
    EXPECT_FALSE(dev.ReadExitButtonPartitions(flags));
    EXPECT_EQ(flags, (std::array<bool, 6>{true, false, false, false, false, true}));
}

// Six zones whose fields step with the index; zone 6 has code "E2A" and delay 255.
TZones sampleZones() {
    TZones zones;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        zones[i] = TZone{static_cast<uint8_t>(i % 3), static_cast<uint8_t>(i % 2),
                         static_cast<uint8_t>(6 - i), "1" + std::to_string(30 + i),
                         static_cast<uint8_t>(i * 40)};
    }
    zones[5].Code = "E2A";
    zones[5].Delay = 255;
    return zones;
}

TEST_F(DevTorvixPanelTest, ZonesWriteThenRead) {
    const TZones zones = sampleZones();
    ASSERT_TRUE(dev.WriteZones(zones));
    const Frames frames = rig.Frames();
    ASSERT_EQ(frames.size(), 6u);
    // A zone record is three digits, a three-character code and a two-hex-digit delay: zone 3 is
    // 2, 0, 4, "132" and 80 = 0x50, giving "20413250".
    EXPECT_EQ(frames[0], "+0001z1=00613000");
    EXPECT_EQ(frames[5], "+0001z6=211E2AFF");
    EXPECT_EQ(emu.Panel().zones[2], "20413250");

    TZones back;
    ASSERT_TRUE(dev.ReadZones(back));
    EXPECT_EQ(back, zones);
}

class ReadZonesTest : public testing::TestWithParam<RecordsCase> {};

TEST_P(ReadZonesTest, ChangesNothingUnlessAllSixAreGood) {
    DevTorvixRig rig;
    rig.emu.SetReply("z", framed(GetParam().text));
    const TZones before = sampleZones();
    TZones zones = before;
    // A good answer must set zone 1 from "01113000"; a refused one must leave all six as before.
    EXPECT_EQ(rig.dev->ReadZones(zones), GetParam().result);
    if (GetParam().result)
        EXPECT_EQ(zones[0], (TZone{0, 1, 1, "130", 0}));
    else
        EXPECT_EQ(zones, before);
}

// Six eight-character records separated by single blanks: 44 characters hold five records, 45 add
// a trailing blank and an empty sixth field, 50 cut the sixth record to five characters, and 51
// plus "x0" puts a non-hex delay in it.
const std::string kSixZones = "01113000 01113000 01213000 01213000 01313000 01313000";

INSTANTIATE_TEST_SUITE_P(
    Answers, ReadZonesTest,
    testing::Values(RecordsCase{"Six", kSixZones, true},
                    RecordsCase{"SeventhIgnored", kSixZones + " 00000000", true},
                    RecordsCase{"Five", kSixZones.substr(0, 44), false},
                    RecordsCase{"TrailingBlankFiveAndEmpty", kSixZones.substr(0, 45), false},
                    RecordsCase{"ShortRecord", kSixZones.substr(0, 50), false},
                    RecordsCase{"BadNormDigit", "0-" + kSixZones.substr(2), false},
                    RecordsCase{"BadDelay", kSixZones.substr(0, 51) + "x0", false},
                    RecordsCase{"EventCodeNotHex", "011?3000" + kSixZones.substr(8), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
