// Read-all then write-all through the real window against a device whose every answer comes
// late, for each link type: the device must keep every setting, or the connect must fail with no
// setting sent, and no answer may be taken by another request. Prints, per link type and
// lateness, how long the connect, the read-all, the write-all and the disconnect after them took,
// how many values the read-all reported unread, which settings changed, how many setting writes
// went out and how many answers a request took that the device gave to another one.
#include "BenchCases.h"
#include "BenchDevice.h"

#include "guisupport/MainWindowRig.h"
#include "support/DeviceEmulator.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"

#include <QPlainTextEdit>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kBatchDeadline = 60min;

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

void RunCell(int linkType, int lateMs, LateKind lateKind) {
    const DeviceEmulator::Kind kind = linkType == 1   ? DeviceEmulator::Kind::Module
                                      : linkType == 2 ? DeviceEmulator::Kind::Panel
                                                      : DeviceEmulator::Kind::PanelBehindModule;
    TMainWindowRig rig(kind);
    DeviceEmulator& device = rig.Emulator();
    PlantSettings(device);
    const PanelState panelBefore = device.Panel();
    const ModuleState moduleBefore = device.Module();
    // The queuing device is healthy for the connect.
    if (lateKind == LateKind::Slow) device.SetDelayMs(lateMs);
    if (lateKind == LateKind::Late || lateKind == LateKind::Bare) device.SetLateMs(lateMs);
    device.SetBareAnswers(lateKind == LateKind::Bare);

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
    double disconnectS = 0;
    if (connected) {
        if (lateKind == LateKind::Queue) device.SetDelayMs(lateMs);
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
    const int taken = AnswersTakenByAnother(rig.Window().LogPane()->toPlainText(), device);
    if (connected) {
        const Clock::time_point start = Clock::now();
        rig.Disconnect();
        disconnectS = SecondsSince(start);
    }
    WaitForQuietLine(device, lateMs);

    std::vector<std::string> changed = ChangedSettings(panelBefore, device.Panel());
    for (const std::string& m : ChangedSettings(moduleBefore, device.Module())) changed.push_back("module " + m);
    const int writes = SettingWrites(device);
    const bool kept = changed.empty();
    const bool ok = (connected ? kept && batchesRan : kept && writes == 0) && taken == 0;
    std::printf("  link %d, %4d ms late: connect %-6s %6.1f s | read-all %7.1f s, unread %-3s | write-all %7.1f s | "
                "disconnect %4.1f s | frames %4zu, setting writes %3d | answers taken by another request %d | %s%s\n",
                linkType, lateMs, connected ? "ok" : "failed", connectS, readS, unread.c_str(), writeS, disconnectS,
                device.ReceivedCount(), writes, taken, kept ? "device unchanged" : "CHANGED: ", Join(changed).c_str());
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

void RunLateAnswerCase(int linkType, int lateMs, LateKind lateKind) {
    QtApp();
    const char* how = "answers as far apart as the requests";
    std::vector<int> lateness{0, 600, 1200, 2000};
    switch (lateKind) {
    case LateKind::Late:
        break;
    case LateKind::Slow:
        how = "a slow device: it takes each frame only once it has answered the one before, so the lateness adds up";
        break;
    case LateKind::Queue:
        how = "a device healthy for the connect that then takes one request at a time, answering each this long "
              "after the answer before";
        lateness = {1250, 1300, 1400};
        break;
    case LateKind::Bare:
        how = "answers as far apart as the requests, in the form address, ':', text, \"OK\" without the frame mark";
        lateness = {600};
        break;
    }
    std::printf("Read-all then write-all with every answer late (%s),\n"
                "link type 1 module, 2 panel directly, 3 panel behind the module. Goal: the device keeps\n"
                "every setting, or the connect fails and no setting is written; no answer is taken by another request.\n",
                how);
    std::fflush(stdout);
    const std::vector<int> links = linkType > 0 ? std::vector<int>{linkType} : std::vector<int>{1, 2, 3};
    if (lateMs >= 0) lateness = {lateMs};
    for (int link : links)
        for (int late : lateness) RunCell(link, late, lateKind);
}
