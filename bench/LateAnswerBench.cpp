// Read-all then write-all through the real window against a device whose every answer comes the
// same time late, for each link type: the device must keep every setting, or the connect must
// fail with no setting sent. Prints, per link type and lateness, how long the connect, the
// read-all and the write-all took, how many values the read-all reported unread, which settings
// changed and how many setting writes went out.
#include "BenchCases.h"

#include "guisupport/MainWindowRig.h"
#include "support/DeviceEmulator.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBatchDeadline = 60min;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Settings away from the factory values, each of which a healthy read and write carry unchanged.
void PlantSettings(DeviceEmulator& device) {
    device.UpdatePanel([](PanelState& s) {
        s.versionText = "VER Torvix 000.039";
        s.programmingCode = "9563";
        s.codesCount = 3;
        s.codes = {"1234030", "5678011", "2468201", "0000000", "0000000",
                   "0000000", "0000000", "0000000", "0000000", "0000000"};
        s.sirenDuration = 90;
        s.eventLimit = 20;
        s.exitButtonMask = 0x05;
        s.sirenOffOnCancel = true;
        // Thresholds that survive their resistance texts, the quick-arm-1 column hidden by
        // default (written as on), zone delays other than 0 (written back as 1).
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
    device.UpdateModule([](ModuleState& s) {
        s.networkCount = 3;
        s.networkNumbers[0] = 0x0001;
        s.networkNumbers[1] = 0x0B2C;
        s.networkNumbers[2] = 0x00FE;
        s.restartEvent = true;
        s.speedItem = 1;
    });
}

// Setting writes among the frames the device received: a command with '=' other than the
// login, the two mode switches and the pass-through switch.
int SettingWrites(const DeviceEmulator& device) {
    int writes = 0;
    for (const std::string& command : device.Commands()) {
        if (command.find('=') == std::string::npos) continue;
        if (command.rfind("id=", 0) == 0 || command.rfind("m=", 0) == 0 || command.rfind("M=", 0) == 0) continue;
        ++writes;
    }
    return writes;
}

// Waits until the device has had no frame for a while: every request has gone out.
void WaitForQuietLine(const DeviceEmulator& device, int lateMs) {
    std::size_t seen = device.ReceivedCount();
    Clock::time_point quietSince = Clock::now();
    WaitUntil(
        [&] {
            if (device.ReceivedCount() != seen) {
                seen = device.ReceivedCount();
                quietSince = Clock::now();
            }
            return Clock::now() - quietSince > std::chrono::milliseconds(lateMs + 3000);
        },
        10min);
}

std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

void RunCell(int linkType, int lateMs, bool slowDevice) {
    const DeviceEmulator::Kind kind = linkType == 1   ? DeviceEmulator::Kind::Module
                                      : linkType == 2 ? DeviceEmulator::Kind::Panel
                                                      : DeviceEmulator::Kind::PanelBehindModule;
    TMainWindowRig rig(kind);
    DeviceEmulator& device = rig.Emulator();
    PlantSettings(device);
    const PanelState panelBefore = device.Panel();
    const ModuleState moduleBefore = device.Module();
    if (slowDevice)
        device.SetDelayMs(lateMs);
    else
        device.SetLateMs(lateMs);

    const Clock::time_point connectStart = Clock::now();
    rig.Connect(linkType, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"),
                QStringLiteral("9471"), false);
    // Connected: the post-connect layout enabled the disconnect button. Failed: the worker's
    // queued disconnect closed the port.
    WaitUntil([&] { return rig.ActionEnabled("tbtnDisconnect") || !rig.Window().Connected(); }, 10min);
    const bool connected = rig.ActionEnabled("tbtnDisconnect") && rig.Window().Connected();
    const double connectS = SecondsSince(connectStart);

    double readS = 0;
    double writeS = 0;
    bool batchesRan = false;
    std::string unread = "-";
    if (connected) {
        Clock::time_point start = Clock::now();
        batchesRan = rig.RunPageCommand(&TformMain::tbtnReadAllClick, kBatchDeadline);
        readS = SecondsSince(start);
        for (const QString& line : rig.LogLines())
            if (line.contains(QStringLiteral("Не прочитано значений: ")))
                unread = line.section(QStringLiteral("Не прочитано значений: "), 1).toStdString();
        start = Clock::now();
        batchesRan = rig.RunPageCommand(&TformMain::tbtnWriteAllClick, kBatchDeadline) && batchesRan;
        writeS = SecondsSince(start);
    }
    WaitForQuietLine(device, lateMs);

    std::vector<std::string> changed = ChangedSettings(panelBefore, device.Panel());
    for (const std::string& m : ChangedSettings(moduleBefore, device.Module())) changed.push_back("module " + m);
    const int writes = SettingWrites(device);
    const bool kept = changed.empty();
    const bool ok = connected ? kept && batchesRan : kept && writes == 0;
    std::printf("  link %d, %4d ms late: connect %-6s %6.1f s | read-all %7.1f s, unread %-3s | write-all %7.1f s | "
                "frames %4zu, setting writes %3d | %s%s\n",
                linkType, lateMs, connected ? "ok" : "failed", connectS, readS, unread.c_str(), writeS,
                device.ReceivedCount(), writes, kept ? "device unchanged" : "CHANGED: ", Join(changed).c_str());
    if (!connected) {
        // What the failed connect sent and what came back, with times from its first request.
        const auto frames = device.Frames();
        std::string trace;
        for (const auto& f : frames) {
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(f.at - frames.front().at).count();
            std::string bytes = f.bytes.substr(0, f.bytes.find('\r'));
            trace += " " + std::to_string(ms) + (f.dir == DeviceEmulator::FrameRecord::Dir::In ? "<" : ">") + bytes;
        }
        std::printf("    frames (ms, < to the device, > from it):%s\n", trace.c_str());
    }
    if (!ok) std::printf("    NOT MET\n");
    std::fflush(stdout);
}

}  // namespace

void RunLateAnswerCase(int linkType, int lateMs, bool slowDevice) {
    QtApp();
    std::printf("Read-all then write-all with every answer late (%s),\n"
                "link type 1 module, 2 panel directly, 3 panel behind the module. Goal: the device keeps\n"
                "every setting, or the connect fails and no setting is written.\n",
                slowDevice ? "a slow device: it takes each frame only once it has answered the one before, so the "
                             "lateness adds up"
                           : "answers as far apart as the requests");
    std::fflush(stdout);
    const std::vector<int> links = linkType > 0 ? std::vector<int>{linkType} : std::vector<int>{1, 2, 3};
    const std::vector<int> lateness = lateMs >= 0 ? std::vector<int>{lateMs} : std::vector<int>{0, 600, 1200, 2000};
    for (int link : links)
        for (int late : lateness) RunCell(link, late, slowDevice);
}
