// A line that delivers every answer late, after the try waiting for it has given up: the
// controller connects (or fails to) and reads a few settings of the device, then writes back
// each one it read, as a page's read and write do. However late the answers, up to 2 s, no
// answer is taken for another request, so the device keeps every setting: either each read
// got its own value, or the connect failed and no setting was sent at all.
#include "StandInHost.h"

#include "engine/Controller.h"
#include "link/DevTorvix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace {

using ::testing::IsEmpty;
using Kind = DeviceEmulator::Kind;

struct LateCase {
    int LinkType;  // 1 module, 2 panel directly, 3 panel behind the module
    int LateMs;
    bool Connects;  // every answer within some try's reach connects; 2 s is past it
};
void PrintTo(const LateCase& c, std::ostream* os) { *os << "link " << c.LinkType << ", " << c.LateMs << " ms"; }

// Neighbouring reads answer differently, so an answer taken by the next request shows.
void PlantValues(DeviceEmulator& device) {
    device.UpdatePanel([](PanelState& p) {
        p.restartEvent = true;
        p.sirenOffOnCancel = false;
        p.speedItem = 1;
    });
    device.UpdateModule([](ModuleState& m) {
        m.restartEvent = true;
        m.networkCount = 3;
        m.networkNumbers[0] = 0x0001;
        m.networkNumbers[1] = 0x0B2C;
        m.networkNumbers[2] = 0x00FE;
        m.speedItem = 0;
    });
}

// Reads three settings one after another, then writes back each one that was read.
void ReadAndWriteBack(TDevTorvix& dev, bool module) {
    bool restart = false;
    uint8_t speed = 0;
    const bool restartRead = dev.ReadRestartEvent(restart);
    if (module) {
        int count = 0;
        const bool countRead = dev.ReadNetworkCount(count);
        const bool speedRead = dev.ReadSpeed(speed);
        if (restartRead) dev.WriteRestartEvent(restart);
        if (countRead) dev.WriteNetworkCount(std::to_string(count));
        if (speedRead) dev.WriteSpeed(speed);
    } else {
        bool sirenOff = false;
        const bool sirenOffRead = dev.ReadSirenOffOnCancel(sirenOff);
        const bool speedRead = dev.ReadSpeed(speed);
        if (restartRead) dev.WriteRestartEvent(restart);
        if (sirenOffRead) dev.WriteSirenOffOnCancel(sirenOff);
        if (speedRead) dev.WriteSpeed(speed);
    }
}

// The frames both ways with their times, for a failure message.
std::string FrameTrace(const DeviceEmulator& device) {
    std::string out;
    const auto frames = device.Frames();
    if (frames.empty()) return out;
    for (const auto& f : frames) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(f.at - frames.front().at).count();
        std::string bytes = f.bytes;
        for (char& ch : bytes)
            if (ch == '\r' || ch == '\n') ch = ' ';
        out += std::to_string(ms) + (f.dir == DeviceEmulator::FrameRecord::Dir::In ? " <- " : " -> ") + bytes + "\n";
    }
    return out;
}

class LateAnswerTest : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateAnswerTest, ConnectReadAndWriteBackLeaveTheDeviceAsItWas) {
    const LateCase& c = GetParam();
    const Kind kind = c.LinkType == 1 ? Kind::Module : c.LinkType == 2 ? Kind::Panel : Kind::PanelBehindModule;
    StandInHost host;
    // Keys other than the factory one, so that the logins go out too.
    EmulatedLine line(host, kind, "1234", "4321");
    PlantValues(line.Device);
    // The module answers at its RS-485 number, the panel at its object number.
    TController controller(line.Worker.get(), c.LinkType == 1 ? 0x0A : 1, &host);
    controller.LinkConverter = c.LinkType == 1;
    controller.LinkDevice = c.LinkType == 2;
    controller.LinkDeviceViaConverter = c.LinkType == 3;
    controller.MasterKey = c.LinkType == 1 ? "4321" : "1234";
    controller.MasterKeyRS485 = "4321";
    controller.RS485Number = 0x0A;
    const PanelState panelBefore = line.Device.Panel();
    const ModuleState moduleBefore = line.Device.Module();
    line.Device.SetLateMs(c.LateMs);

    const bool connected = controller.Connect();
    if (connected) ReadAndWriteBack(*controller.Dev, c.LinkType == 1);

    EXPECT_EQ(connected, c.Connects) << FrameTrace(line.Device);
    EXPECT_THAT(ChangedSettings(panelBefore, line.Device.Panel()), IsEmpty());
    EXPECT_THAT(ChangedSettings(moduleBefore, line.Device.Module()), IsEmpty());
    if (!connected) {
        // Only the connect's own requests went out.
        const std::set<std::string> connectCommands{"id=1234", "id=4321", "m=0", "sp", "v", "M=1"};
        for (const std::string& command : line.Device.Commands())
            EXPECT_TRUE(connectCommands.count(command)) << command;
    }
}

// Each lateness puts the first answer of a transaction of three tries in the middle of a try's
// wait (the second's, the third's, or past the last), not where the next try drops what has come
// before its request: there a busy machine would decide whether the answer is taken.
INSTANTIATE_TEST_SUITE_P(LinkTypesAndLateness, LateAnswerTest,
                         ::testing::Values(LateCase{1, 900, true}, LateCase{1, 1500, true}, LateCase{1, 2000, false},
                                           LateCase{2, 900, true}, LateCase{2, 1500, true}, LateCase{2, 2000, false},
                                           LateCase{3, 900, true}, LateCase{3, 1500, true}, LateCase{3, 2000, false}));

}  // namespace
