// A device that answers every request late, after the try waiting for it has given up: a
// read-all and then a write-all through the real window must leave the device's settings as
// they were, because no late answer is ever taken as the answer to another request.
#include "guisupport/MainWindowRig.h"

#include "ui/FormMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

using namespace std::chrono_literals;

namespace {

// Past the 500 ms time-out of the ordinary device commands.
constexpr int kLateMs = 700;
constexpr auto kBatchDeadline = 400s;

// Every setting a panel keeps (its session state left out) is as it was.
void ExpectSameSettings(const PanelState& after, const PanelState& before) {
    EXPECT_EQ(after.objectNumber, before.objectNumber);
    EXPECT_EQ(after.masterKey, before.masterKey);
    EXPECT_EQ(after.outputsControl, before.outputsControl);
    EXPECT_EQ(after.outputsState, before.outputsState);
    EXPECT_EQ(after.restartEvent, before.restartEvent);
    EXPECT_EQ(after.speedItem, before.speedItem);
    EXPECT_EQ(after.alarmButtons, before.alarmButtons);
    EXPECT_EQ(after.sirenOnPanic, before.sirenOnPanic);
    EXPECT_EQ(after.keypadLockMinutes, before.keypadLockMinutes);
    EXPECT_EQ(after.autotestHours, before.autotestHours);
    EXPECT_EQ(after.thresholds, before.thresholds);
    EXPECT_EQ(after.loopResistors, before.loopResistors);
    EXPECT_EQ(after.codesCount, before.codesCount);
    EXPECT_EQ(after.codes, before.codes);
    EXPECT_EQ(after.programmingCode, before.programmingCode);
    EXPECT_EQ(after.partitions, before.partitions);
    EXPECT_EQ(after.sirenDuration, before.sirenDuration);
    EXPECT_EQ(after.eventLimit, before.eventLimit);
    EXPECT_EQ(after.sirenOffOnCancel, before.sirenOffOnCancel);
    EXPECT_EQ(after.exitButtonMask, before.exitButtonMask);
    EXPECT_EQ(after.zones, before.zones);
}

void ExpectSameSettings(const ModuleState& after, const ModuleState& before) {
    EXPECT_EQ(after.objectNumber, before.objectNumber);
    EXPECT_EQ(after.masterKey, before.masterKey);
    EXPECT_EQ(after.speedItem, before.speedItem);
    EXPECT_EQ(after.restartEvent, before.restartEvent);
    EXPECT_EQ(after.networkCount, before.networkCount);
    EXPECT_EQ(after.networkNumbers, before.networkNumbers);
    EXPECT_EQ(after.linkLossCode, before.linkLossCode);
}

// Waits until the device has taken every request the window sent: no new frame for a while.
bool LineSettles(DeviceEmulator& emu) {
    std::size_t seen = emu.ReceivedCount();
    auto quietSince = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
            const std::size_t now = emu.ReceivedCount();
            if (now != seen) {
                seen = now;
                quietSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(3 * kLateMs);
        },
        60s);
}

void ReadAllThenWriteAll(TMainWindowRig& rig) {
    rig.Emulator().SetDelayMs(kLateMs);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, kBatchDeadline));
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, kBatchDeadline));
    ASSERT_TRUE(LineSettles(rig.Emulator()));
}

TEST(LateAnswers, ReadAllThenWriteAllKeepsThePanelSettings) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) {
        s.versionText = "VER Torvix 000.039";
        s.programmingCode = "9563";
        s.codesCount = 3;
        s.codes = {"1234030", "5678011", "2468201", "0000000", "0000000",
                   "0000000", "0000000", "0000000", "0000000", "0000000"};
        s.sirenDuration = 90;
        s.eventLimit = 20;
        s.exitButtonMask = 0x05;
        s.sirenOffOnCancel = true;
        // Values that a healthy read and write carry unchanged: thresholds that survive their
        // resistance texts, the quick-arm-1 column hidden by default (written as on), delays
        // other than 0 (written back as 1).
        s.thresholds = {{{100, 300, 500, 699, 899}, {120, 340, 559, 699, 951}, {0, 250, 499, 801, 1023}}};
        s.partitions = {"01100005A", "01010000F", "11000001E", "010000001", "01000001E", "01000001E"};
        s.zones = {"01113001", "00215005", "01313014", "01413001", "01513001", "01613001"};
        s.loopResistors = "080508050A05030303FF";
        s.outputsControl = 1;
        s.outputsState = 2;
        s.restartEvent = true;
        s.alarmButtons = 2;
        s.autotestHours = 5;
        s.sirenOnPanic = true;
        s.keypadLockMinutes = 10;
    });
    rig.Connect(2);
    const PanelState before = rig.Emulator().Panel();

    ReadAllThenWriteAll(rig);

    ExpectSameSettings(rig.Emulator().Panel(), before);
}

TEST(LateAnswers, ReadAllThenWriteAllKeepsTheModuleNetworkNumbers) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    rig.Emulator().UpdateModule([](ModuleState& s) {
        s.networkCount = 3;
        s.networkNumbers[0] = 0x0001;
        s.networkNumbers[1] = 0x0B2C;
        s.networkNumbers[2] = 0x00FE;
        s.restartEvent = true;
        s.speedItem = 1;
    });
    rig.Connect(1);
    const ModuleState before = rig.Emulator().Module();

    ReadAllThenWriteAll(rig);

    ExpectSameSettings(rig.Emulator().Module(), before);
}

}  // namespace
