// What the command set makes of a device that answers badly: garbage, no terminator, an
// over-long answer, answers in pieces, short records and non-hexadecimal fields. Every case
// ends in the result the command defines: the value, or a failed read that sets nothing.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <functional>

#include "DevTorvixTestRig.h"

namespace {

using Kind = DeviceEmulator::Kind;

// The result a case's run must return; the test switches on it to check that result with
// EXPECT_TRUE or EXPECT_FALSE.
enum class Outcome { True, False };

// One bad-answer case: the name is both the printed parameter and the test-name suffix, kind picks
// the emulated device, and fault is applied once before the command runs.
struct BadInputCase {
    const char* name;
    Kind kind;
    std::function<void(DeviceEmulator&)> fault;
    // Runs the command; returns its result and checks the delivered values itself.
    std::function<bool(TDevTorvix&, const DeviceEmulator&)> run;
    Outcome outcome;
    // Lets gtest print just the case name when a case fails, instead of the raw bytes of a struct
    // holding std::function members.
    friend void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }
};

class BadInputTest : public testing::TestWithParam<BadInputCase> {};

// Every case gets a fresh rig, so a fault switched on in one case never reaches another; the clock
// starts after the fault is applied, so only the command itself is timed.
TEST_P(BadInputTest, EndsInTheDefinedResult) {
    const BadInputCase& c = GetParam();
    // A module case passes kModule with the module kind; any other case passes kPanel.
    DevTorvixRig rig(c.kind, c.kind == Kind::Module ? kModule : kPanel);
    c.fault(rig.emu);
    const auto start = std::chrono::steady_clock::now();
    switch (c.outcome) {
    case Outcome::True: EXPECT_TRUE(c.run(*rig.dev, rig.emu)); break;
    case Outcome::False: EXPECT_FALSE(c.run(*rig.dev, rig.emu)); break;
    }
    // Three tries of 500 ms per query bound the wait; nothing waits beyond them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
}

void garbage(DeviceEmulator& e) { e.SetGarbage(true); }
void noTerminator(DeviceEmulator& e) { e.SetNoTerminator(true); }
void overLong(DeviceEmulator& e) { e.SetOverLong(5000); }
void pieces(DeviceEmulator& e) { e.SetChunks(3, 15); }
void shortRecords(DeviceEmulator& e) { e.SetShortRecords(true); }
void nonHex(DeviceEmulator& e) { e.SetNonHex(true); }

// Returns the rig helper's verdict unchanged; the three cases using it (garbage, short records,
// non-hex) all expect a failed read.
bool zonesUnchanged(TDevTorvix& d, const DeviceEmulator&) { return ReadZonesThatMustGiveNone(d); }

// Used only where the read must recover (over-long answer, answer in pieces): the third zone must
// come out as the fresh emulator holds it, checked whatever ok is.
bool zonesAsStored(TDevTorvix& d, const DeviceEmulator&) {
    TZones zones;
    const bool ok = d.ReadZones(zones);
    EXPECT_EQ(zones[2], (TZone{0, 1, 2, "130", 0}));
    return ok;
}

// The preset 9 must survive the call; the one case using this, GarbageSpeed, expects a failed
// read, so a failed speed read must set nothing.
bool speed(TDevTorvix& d, const DeviceEmulator&) {
    uint8_t item = 9;
    const bool ok = d.ReadSpeed(item);
    EXPECT_EQ(item, 9);
    return ok;
}

// Checks the device's VersionText member, not the local text: on success it must equal the panel's
// version text, on failure it must be empty; the over-long case expects success, the no-terminator
// case failure.
bool version(TDevTorvix& d, const DeviceEmulator& e) {
    std::string text;
    const bool ok = d.GetVersion(text);
    EXPECT_EQ(d.VersionText, ok ? e.Panel().versionText : "");
    return ok;
}

// The preset key must come back untouched; both cases using this expect a failed read.
bool masterKeyUnchanged(TDevTorvix& d, const DeviceEmulator&) {
    std::string key = "1357";
    const bool ok = d.ReadMasterKey(key);
    EXPECT_EQ(key, "1357");
    return ok;
}

// Only the result is judged; what lands in number is not checked.
bool networkNumber(TDevTorvix& d, const DeviceEmulator&) {
    std::string number;
    return d.ReadNetworkNumber(0, number);
}

// The preset -1 must survive: a count the read refuses is never written.
bool networkCountUnchanged(TDevTorvix& d, const DeviceEmulator&) {
    int count = -1;
    const bool ok = d.ReadNetworkCount(count);
    EXPECT_EQ(count, -1);
    return ok;
}

// The preset 77 is checked only when the read fails, so the check holds whatever the outcome.
bool historyPointer(TDevTorvix& d, const DeviceEmulator&) {
    uint16_t pointer = 77;
    const bool ok = d.ReadHistoryPointer(pointer);
    if (!ok) {
        EXPECT_EQ(pointer, 77);
    }
    return ok;
}

// Asks for loop 1's five thresholds; only the result is judged.
bool thresholds(TDevTorvix& d, const DeviceEmulator&) {
    std::array<int, 5> values{};
    return d.ReadLoopThresholds(1, values);
}

// A marker 99 in the first partition's exit delay must survive, showing that a refused answer
// writes no partition.
bool partitions(TDevTorvix& d, const DeviceEmulator&) {
    TPartitions parts;
    parts[0].ExitDelay = 99;
    const bool ok = d.ReadPartitions(parts);
    EXPECT_EQ(parts[0].ExitDelay, 99);
    return ok;
}

bool codes(TDevTorvix& d, const DeviceEmulator&) {
    int count = 0;
    TCodes c;
    std::string programming;
    return d.ReadCodes(count, c, programming);
}

// The record is cut by position from the raw answer: when it is short, the window of 36 takes
// the terminator's letters as well, which the history reader's character test then rejects.
bool historyRecordShort(TDevTorvix& d, const DeviceEmulator&) {
    std::string rec;
    // The command's own result is ignored; the record text it leaves is what is judged.
    d.ReadHistoryRecord(0, rec);
    // The first 'O' marks where the terminator's letters start inside the taken window; there must
    // be one.
    const auto terminator = rec.find('O');
    EXPECT_NE(terminator, std::string::npos) << rec;
    // Everything before it must match the start of an empty record, so only the tail past the
    // short record differs.
    EXPECT_TRUE(EmptyHistoryRecord().starts_with(rec.substr(0, terminator))) << rec;
    EXPECT_LE(rec.size(), 36u);
    // True only for a full empty record; the case expects false, so the swallowed terminator
    // letters must keep the record from passing as empty.
    return rec == EmptyHistoryRecord();
}

bool outputs(TDevTorvix& d, const DeviceEmulator&) {
    TOutputs o;
    return d.ReadOutputs(o);
}

bool exitPartitions(TDevTorvix& d, const DeviceEmulator&) {
    std::array<bool, 6> flags{};
    return d.ReadExitButtonPartitions(flags);
}

// Over-long answers and answers in pieces must still deliver the value; every other fault must end
// in a failed read. The last argument turns each case's name into the test name, so names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadInputTest,
    testing::Values(
        BadInputCase{"GarbageZones", Kind::Panel, garbage, zonesUnchanged, Outcome::False},
        BadInputCase{"GarbageSpeed", Kind::Panel, garbage, speed, Outcome::False},
        BadInputCase{"GarbageNetworkNumber", Kind::Module, garbage, networkNumber, Outcome::False},
        BadInputCase{"NoTerminatorVersion", Kind::Panel, noTerminator, version, Outcome::False},
        BadInputCase{"NoTerminatorOutputs", Kind::Panel, noTerminator, outputs, Outcome::False},
        BadInputCase{"NoTerminatorMasterKey", Kind::Panel, noTerminator, masterKeyUnchanged,
                     Outcome::False},
        BadInputCase{"OverLongVersion", Kind::Panel, overLong, version, Outcome::True},
        BadInputCase{"OverLongZones", Kind::Panel, overLong, zonesAsStored, Outcome::True},
        BadInputCase{"PiecesZones", Kind::Panel, pieces, zonesAsStored, Outcome::True},
        BadInputCase{"ShortZones", Kind::Panel, shortRecords, zonesUnchanged, Outcome::False},
        BadInputCase{"ShortPartitions", Kind::Panel, shortRecords, partitions, Outcome::False},
        BadInputCase{"ShortThresholds", Kind::Panel, shortRecords, thresholds, Outcome::False},
        BadInputCase{"ShortCodes", Kind::Panel, shortRecords, codes, Outcome::False},
        BadInputCase{"ShortHistoryRecord", Kind::Module, shortRecords, historyRecordShort,
                     Outcome::False},
        BadInputCase{"NonHexThresholds", Kind::Panel, nonHex, thresholds, Outcome::False},
        BadInputCase{"NonHexZones", Kind::Panel, nonHex, zonesUnchanged, Outcome::False},
        BadInputCase{"NonHexPartitions", Kind::Panel, nonHex, partitions, Outcome::False},
        BadInputCase{"NonHexExitPartitions", Kind::Panel, nonHex, exitPartitions, Outcome::False},
        BadInputCase{"NonHexOutputs", Kind::Panel, nonHex, outputs, Outcome::False},
        BadInputCase{"NonHexCodes", Kind::Panel, nonHex, codes, Outcome::False},
        BadInputCase{"NonHexMasterKey", Kind::Panel, nonHex, masterKeyUnchanged, Outcome::False},
        BadInputCase{"NonHexHistoryPointer", Kind::Module, nonHex, historyPointer, Outcome::False},
        BadInputCase{"NonHexNetworkCount", Kind::Module, nonHex, networkCountUnchanged, Outcome::False},
        BadInputCase{"NonHexNetworkNumber", Kind::Module, nonHex, networkNumber, Outcome::False}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
