// A connect again right after a disconnect, for the panel reached directly and behind the
// module: healthy, and with a device that became slow during a read the disconnect cut short, so
// that the line still owes the old connection answers. Prints how long the disconnect and the
// new connect took, when the new connection's first request reached the device, and how many
// answers the new connection took that the device gave to another request.
#include "BenchCases.h"
#include "BenchDevice.h"

#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "guisupport/MainWindowRig.h"
#include "support/DeviceEmulator.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"

#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

enum class Slowness { Healthy, Late, Queue };

void RunCell(int linkType, Slowness slowness, int slowMs) {
    TMainWindowRig rig(linkType == 3 ? DeviceEmulator::Kind::PanelBehindModule : DeviceEmulator::Kind::Panel);
    TformMain& w = rig.Window();
    DeviceEmulator& device = rig.Emulator();
    rig.Connect(linkType);
    WaitUntil([&] { return w.MainThread() && w.MainThread()->Idle(); });

    if (slowness == Slowness::Late) device.SetLateMs(slowMs);
    if (slowness == Slowness::Queue) device.SetDelayMs(slowMs);
    const size_t before = device.ReceivedCount();
    w.tbtnReadClick();
    // A healthy read runs to its end; a slow one is cut short once its second request went out.
    if (slowness == Slowness::Healthy)
        WaitUntil([&] { return w.MainThread()->Command.load() == wcIdle && w.OutArray()->PendingCount() == 0; }, 1min);
    else
        WaitUntil([&] { return device.ReceivedCount() >= before + 4; }, 1min);

    Clock::time_point start = Clock::now();
    rig.Disconnect();
    const double disconnectS = SecondsSince(start);
    WaitUntil([&] { return w.OutArray()->PendingCount() == 0; });
    const qsizetype oldLog = w.LogPane()->toPlainText().size();
    const size_t oldFrames = device.Frames().size();

    start = Clock::now();
    const Clock::time_point reconnectAt = start;
    rig.Connect(linkType, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"),
                QStringLiteral("9471"), false);
    WaitUntil([&] { return (w.MainThread() && w.MainThread()->Idle()) || !w.Connected(); }, 10min);
    const double connectS = SecondsSince(start);
    WaitUntil([&] { return w.OutArray()->PendingCount() == 0; });
    const bool connected = w.Connected() && w.StatusText(1) == QStringLiteral("VER Torvix 000.038");
    const int taken = AnswersTakenByAnother(w.LogPane()->toPlainText().mid(oldLog), device);

    const auto frames = device.Frames();
    const auto firstNew = std::find_if(frames.begin() + static_cast<long>(oldFrames), frames.end(),
                                       [](const auto& f) { return f.dir == DeviceEmulator::FrameRecord::Dir::In; });
    const double firstRequestS =
        firstNew == frames.end() ? -1 : std::chrono::duration<double>(firstNew->at - reconnectAt).count();

    const char* how = slowness == Slowness::Healthy ? "healthy            "
                      : slowness == Slowness::Late  ? "every answer late  "
                                                    : "one after the other";
    std::printf("  link %d, %s %4d ms: disconnect %4.1f s | connect again %-6s %5.1f s, its first request at the "
                "device after %4.1f s | answers taken by another request %d%s\n",
                linkType, how, slowness == Slowness::Healthy ? 0 : slowMs, disconnectS, connected ? "ok" : "failed",
                connectS, firstRequestS, taken, connected && taken == 0 ? "" : " | NOT MET");
    std::fflush(stdout);
}

}  // namespace

void RunReconnectCase() {
    QtApp();
    std::printf("Connect again at once after a disconnect that cut a read short, link type 2 panel directly,\n"
                "3 panel behind the module; the device healthy, or slow since the read: every answer 1300 ms\n"
                "after its request, or each 1300 ms after the answer before (its first request is taken only\n"
                "after the old ones). Goal: the new connection comes up and takes no answer owed to the old one.\n");
    for (int link : {2, 3})
        for (Slowness slowness : {Slowness::Healthy, Slowness::Late, Slowness::Queue}) RunCell(link, slowness, 1300);
}
