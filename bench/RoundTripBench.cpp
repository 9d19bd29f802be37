// Read-all then write-all through the real window, for panels of each firmware generation and
// for the module, on a healthy line, with a device that refuses some values, with a read-all
// the user ends by disconnecting, and with a read-all clicked while a live-level query waits for
// a device that never answers it: the device must keep every setting, and every value not read
// must be named as neither read nor written. Prints the time of each batch (for a read ended by
// a disconnect, until the new connection is up), the counts the log pane closes them with, the
// setting writes sent and what changed on the device.
#include "BenchCases.h"
#include "BenchDevice.h"

#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "guisupport/MainWindowRig.h"
#include "support/DeviceEmulator.h"
#include "ui/FormIncl.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct TRoundTrip {
    const char* Name;
    bool Module;
    const char* Version;                   // the panel's version answer
    std::vector<std::string> Refused;      // commands the device answers with a refusal
    // Before the read the partitions page holds a fire partition 2, over which the page rules
    // would move the zones, the EXIT partitions and the codes' partitions.
    bool FireOnPages = false;
    // The user disconnects when the read-all sends this command (which the device leaves
    // unanswered), connects again and writes all; empty: one read-all and write-all.
    std::string CutAt;
    // Read-all is clicked on the loop page while the live-level query waits for a device that
    // never answers it, and 150 ms later the user clicks `Then` ("write" write-all, "read" read
    // page, "lamp" the lamp test, "disconnect": disconnect, connect again).
    std::string Then = {};
    // What the pages or the device hold besides, set before the connect; and what the user does
    // between the read and the write.
    std::function<void(TMainWindowRig&)> Before = {};
    std::function<void(TMainWindowRig&)> Between = {};
    // The panel is reached through the module (link type 3), which answers link type 1 itself.
    bool ViaModule = false;
    // Settings that the general page, which the panel shares with the module, carries from the
    // device read in between: the write gives them to the device as the page shows them.
    std::vector<std::string> Shared = {};
};

int LinkTypeOf(const TRoundTrip& c) { return c.Module ? 1 : c.ViaModule ? 3 : 2; }

QAction* Action(TformMain& w, const char* name) { return qobject_cast<QAction*>(w.WindowControl(QString::fromUtf8(name))); }

// Read-all clicked while the poll waits, then the user's next click; true when the read ran.
bool ReadClickedWhilePolling(TMainWindowRig& rig, const TRoundTrip& c) {
    TformMain& w = rig.Window();
    DeviceEmulator& device = rig.Emulator();
    auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
    tree->setCurrentItem(tree->findItems(QStringLiteral("Шлейфы"), Qt::MatchExactly).front());
    device.SetSilentFor("a", 1000);
    WaitUntil([&] {
        const auto commands = device.Commands();
        return std::find(commands.begin(), commands.end(), "a") != commands.end();
    }, 30s);
    Action(w, "tbtnReadAll")->trigger();
    WaitUntil([] { return false; }, 150ms);
    if (c.Then == "write") Action(w, "tbtnWriteAll")->trigger();
    if (c.Then == "read") Action(w, "tbtnRead")->trigger();
    if (c.Then == "lamp")
        if (auto* lamp = qobject_cast<QPushButton*>(w.PageByName(QStringLiteral("formCommon"))->FindControl(QStringLiteral("btLamptest"))))
            lamp->click();
    if (c.Then == "disconnect") {
        rig.Disconnect();
        device.ClearFaults();
        const bool applied = WaitUntil([&] { return w.OutArray()->PendingCount() == 0; }, 30s);
        rig.Connect(LinkTypeOf(c));
        return applied;
    }
    const bool idle = WaitUntil([&] {
        return w.MainThread() && w.MainThread()->Command.load() == wcIdle && w.OutArray()->PendingCount() == 0;
    }, 10min);
    device.ClearFaults();
    return idle;
}

// A page loaded at start shows every partition that is neither a fire nor a 24-hour one
// disarmed: the cases with a restart between the read and the write hold for such a panel.
// The panel then keeps one partition on the EXIT button, as firmware 0.26 has it.
void Disarm(TMainWindowRig& rig) {
    rig.Emulator().UpdatePanel([](PanelState& s) {
        for (std::string& partition : s.partitions)
            if (partition[5] == '0' && partition[6] == '0') partition[0] = '0';
        s.exitButtonMask = 0x04;
    });
}

// Between the read and the write: the module, or a panel of firmware 0.26 on the same line, is
// read all; the first device is then connected again, after a restart of the program when
// `restart`. With `pageRead`, a read of the page shown is given while the read-all walks from
// its first page to the next (from the program itself: the window enables no command there).
void ReadAnotherDevice(TMainWindowRig& rig, bool module, bool restart, bool pageRead = false) {
    const PanelState panel = rig.Emulator().Panel();
    const int linkType = module ? 3 : 2;
    rig.Disconnect();
    if (!module) rig.Emulator().UpdatePanel([](PanelState& s) { s.versionText = "VER Torvix 000.026"; });
    rig.Connect(module ? 1 : 2);
    TformMain& w = rig.Window();
    if (pageRead) {
        QWidget* second = w.PageByName(module ? QStringLiteral("formKbds") : QStringLiteral("formZones"));
        second->hide();
        WhenTrue([second] { return !second->isHidden(); }, [&w] { w.tbtnReadClick(); }, 10min);
    }
    rig.RunPageCommand(&TformMain::tbtnReadAllClick, 10min);
    WaitUntil([&] { return w.MainThread()->Command.load() == wcIdle && w.OutArray()->PendingCount() == 0; }, 10min);
    rig.Disconnect();
    rig.Emulator().SetPanel(panel);
    if (restart) rig.Restart();
    rig.Connect(linkType);
}

void SetBox(TMainWindowRig& rig, const char* page, const char* name, bool on) {
    if (auto* box = qobject_cast<QCheckBox*>(rig.Window().PageByName(QString::fromUtf8(page))->FindControl(QString::fromUtf8(name))))
        box->setChecked(on);
}

// The number that closes the log pane's last line starting with `start`, or "-".
std::string ClosingCount(TMainWindowRig& rig, const QString& start) {
    std::string count = "-";
    for (const QString& line : rig.LogLines())
        if (line.contains(start)) count = line.section(start, 1).toStdString();
    return count;
}

void RunRoundTrip(const TRoundTrip& c) {
    TMainWindowRig rig(c.Module     ? DeviceEmulator::Kind::Module
                       : c.ViaModule ? DeviceEmulator::Kind::PanelBehindModule
                                     : DeviceEmulator::Kind::Panel);
    DeviceEmulator& device = rig.Emulator();
    PlantSettings(device, c.Version);
    rig.Connect(LinkTypeOf(c));
    if (c.Before) c.Before(rig);
    const PanelState panelBefore = device.Panel();
    const ModuleState moduleBefore = device.Module();
    for (const std::string& command : c.Refused) device.SetReply(command, c.Module ? "+000A:ERR\r\n" : "+0001:ERR\r\n");
    device.ClearLog();

    if (c.FireOnPages)
        if (auto* fire = qobject_cast<QCheckBox*>(
                rig.Window().PageByName(QStringLiteral("formPartitions"))->FindControl(QStringLiteral("cbFire2"))))
            fire->setChecked(true);
    Clock::time_point start = Clock::now();
    bool read = false;
    if (!c.Then.empty()) {
        read = ReadClickedWhilePolling(rig, c);
    } else if (c.CutAt.empty()) {
        read = rig.RunPageCommand(&TformMain::tbtnReadAllClick, 10min);
    } else {
        device.SetSilentFor(c.CutAt, 3);
        TformMain& w = rig.Window();
        WaitUntil([&] { return w.MainThread() && w.MainThread()->Idle(); }, 30s);
        w.tbtnReadAllClick();
        read = WaitUntil([&] {
            const auto commands = device.Commands();
            return std::find(commands.begin(), commands.end(), c.CutAt) != commands.end();
        }, 60s);
        rig.Disconnect();
        read = read && WaitUntil([&] { return w.OutArray()->PendingCount() == 0; }, 30s);
        rig.Connect(LinkTypeOf(c));
    }
    const double readS = SecondsSince(start);
    if (c.Between) c.Between(rig);
    start = Clock::now();
    const bool written = rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 10min);
    const double writeS = SecondsSince(start);
    int writes = 0;
    for (const std::string& command : device.Commands())
        if (command.find('=') != std::string::npos) ++writes;
    std::vector<std::string> changed =
        c.Module ? ChangedSettings(moduleBefore, device.Module()) : ChangedSettings(panelBefore, device.Panel());
    std::erase_if(changed, [&](const std::string& n) { return std::find(c.Shared.begin(), c.Shared.end(), n) != c.Shared.end(); });
    std::string names;
    for (const std::string& n : changed) names += (names.empty() ? "" : ", ") + n;
    std::string shared;
    for (const std::string& n : c.Shared) shared += (shared.empty() ? " (but for the general page's " : ", ") + n;
    if (!shared.empty()) shared += ")";
    std::printf("  %-26s read-all %5.1f s, not read %-3s | write-all %5.1f s, not written %-3s | setting writes %3d | %s%s\n",
                c.Name, readS, ClosingCount(rig, QStringLiteral("Не прочитано значений: ")).c_str(), writeS,
                ClosingCount(rig, QStringLiteral("Не записано значений: ")).c_str(), writes,
                changed.empty() ? ("device unchanged" + shared).c_str() : "CHANGED: ", names.c_str());
    if (!read || !written || !changed.empty()) std::printf("    NOT MET\n");
    std::fflush(stdout);
}

}  // namespace

void RunRoundTripCase() {
    QtApp();
    std::printf("Read-all then write-all on a healthy line; with the programming code and the EXIT\n"
                "button (panel) or the panel count (module) refused; with the partitions (p) or zones (z)\n"
                "refused while the pages held a fire partition; with the read-all ended by a disconnect at\n"
                "the zones page (module: at the restart event), then a new connection and write-all; with\n"
                "read-all clicked while a live-level query waits for a device that never answers it and,\n"
                "150 ms later, write-all, a page read, the lamp test or a disconnect clicked; with the\n"
                "partitions refused or the read ended before them while the pages held a 24-hour\n"
                "partition; with the partitions refused and one exit delay typed before the write; with\n"
                "the module, or a panel of firmware 0.26, read all between the read and the write (and\n"
                "a restart of the program; the module's read-all also with a page read given between its\n"
                "pages, then a restart); with a read of the zones page that never runs, then a\n"
                "restart; and with a network row refused, then a restart.\n"
                "Goal: the device keeps every setting; each value not read counts once as not read and is\n"
                "left out of the write, with what the page rules derive from it.\n");
    const std::vector<TRoundTrip> cases{
        {"panel 0.14", false, "VER Torvix 000.014", {}, false, ""},
        {"panel 0.33", false, "VER Torvix 000.033", {}, false, ""},
        {"panel 0.39", false, "VER Torvix 000.039", {}, false, ""},
        {"panel 1.2", false, "VER Torvix 001.002", {}, false, ""},
        {"module", true, "VER Torvix 000.039", {}, false, ""},
        {"panel 0.33, kB x ERR", false, "VER Torvix 000.033", {"kB", "x"}, false, ""},
        {"panel 1.2, kB x ERR", false, "VER Torvix 001.002", {"kB", "x"}, false, ""},
        {"module, k ERR", true, "VER Torvix 000.039", {"k"}, false, ""},
        {"panel 0.39, p ERR", false, "VER Torvix 000.039", {"p"}, true, ""},
        {"panel 1.2, z ERR", false, "VER Torvix 001.002", {"z"}, true, ""},
        {"panel 1.2, p z ERR", false, "VER Torvix 001.002", {"p", "z"}, true, ""},
        {"panel 1.2, cut at z", false, "VER Torvix 001.002", {}, false, "z"},
        {"module, cut at r", true, "VER Torvix 000.039", {}, false, "r"},
        {"panel 0.39, poll, write", false, "VER Torvix 000.039", {}, false, "", "write"},
        {"panel 0.39, poll, read", false, "VER Torvix 000.039", {}, false, "", "read"},
        {"panel 0.39, poll, lamp", false, "VER Torvix 000.039", {}, false, "", "lamp"},
        {"panel 0.39, poll, disc.", false, "VER Torvix 000.039", {}, false, "", "disconnect"},
        {"panel 0.39, p ERR, 24h 3", false, "VER Torvix 000.039", {"p"}, false, "", "",
         [](TMainWindowRig& rig) {
             rig.Emulator().UpdatePanel([](PanelState& s) { s.sirenDuration = 255; });
             SetBox(rig, "formPartitions", "cb24h3", true);
         }},
        {"panel 1.2, cut at p, 24h 5", false, "VER Torvix 001.002", {}, false, "p", "",
         [](TMainWindowRig& rig) { SetBox(rig, "formPartitions", "cb24h5", true); }},
        {"panel 0.39, p ERR, typed", false, "VER Torvix 000.039", {"p"}, false, "", "", {},
         [](TMainWindowRig& rig) {
             if (auto* delay = qobject_cast<QLineEdit*>(
                     rig.Window().PageByName(QStringLiteral("formPartitions"))->FindControl(QStringLiteral("meIN1")))) {
                 delay->selectAll();
                 QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
                 QApplication::sendEvent(delay, &five);
             }
         }},
        {"panel 1.2, module read", false, "VER Torvix 001.002", {}, false, "", "", Disarm,
         [](TMainWindowRig& rig) { ReadAnotherDevice(rig, true, false); }, true, {"objectNumber", "speedItem"}},
        {"panel 1.2, module, restart", false, "VER Torvix 001.002", {}, false, "", "", Disarm,
         [](TMainWindowRig& rig) { ReadAnotherDevice(rig, true, true); }, true, {"objectNumber", "speedItem"}},
        {"panel 1.2, mod.+page read", false, "VER Torvix 001.002", {}, false, "", "", Disarm,
         [](TMainWindowRig& rig) { ReadAnotherDevice(rig, true, true, true); }, true, {"objectNumber", "speedItem"}},
        {"panel 1.2, 0.26 read", false, "VER Torvix 001.002", {}, false, "", "", Disarm,
         [](TMainWindowRig& rig) { ReadAnotherDevice(rig, false, false); }},
        {"panel 1.2, 0.26, restart", false, "VER Torvix 001.002", {}, false, "", "", Disarm,
         [](TMainWindowRig& rig) { ReadAnotherDevice(rig, false, true); }},
        {"panel 1.2, zones not run", false, "VER Torvix 001.002", {}, false, "", "", Disarm,
         [](TMainWindowRig& rig) {
             // A read of the zones page waits behind a lamp test the panel never answers, and the
             // user disconnects; the program restarts.
             TformMain& w = rig.Window();
             auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
             tree->setCurrentItem(tree->findItems(QStringLiteral("Параметры шлейфов"), Qt::MatchExactly).front());
             rig.Emulator().SetSilentFor("T", 5);
             if (auto* lamp = qobject_cast<QPushButton*>(w.PageByName(QStringLiteral("formCommon"))->FindControl(QStringLiteral("btLamptest"))))
                 lamp->click();
             WaitUntil([&] {
                 const auto commands = rig.Emulator().Commands();
                 return std::find(commands.begin(), commands.end(), "T") != commands.end();
             }, 30s);
             w.tbtnReadClick();
             rig.Disconnect();
             rig.Emulator().ClearFaults();
             rig.Restart();
             rig.Connect(2);
         }},
        {"module, K01 ERR, restart", true, "VER Torvix 000.039", {"K01"}, false, "", "",
         [](TMainWindowRig& rig) { rig.RunPageCommand(&TformMain::tbtnReadAllClick, 10min); },
         [](TMainWindowRig& rig) {
             rig.Disconnect();
             rig.Emulator().ClearFaults();
             rig.Restart();
             rig.Connect(1);
         }},
    };
    for (const TRoundTrip& c : cases) RunRoundTrip(c);
}
