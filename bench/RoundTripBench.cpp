// Read-all then write-all through the real window, for panels of each firmware generation and
// for the module, on a healthy line, with a device that refuses some values, and with a read-all
// the user ends by disconnecting: the device must keep every setting, and every value not read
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

#include <QCheckBox>

#include <algorithm>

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
};

// The number that closes the log pane's last line starting with `start`, or "-".
std::string ClosingCount(TMainWindowRig& rig, const QString& start) {
    std::string count = "-";
    for (const QString& line : rig.LogLines())
        if (line.contains(start)) count = line.section(start, 1).toStdString();
    return count;
}

void RunRoundTrip(const TRoundTrip& c) {
    TMainWindowRig rig(c.Module ? DeviceEmulator::Kind::Module : DeviceEmulator::Kind::Panel);
    DeviceEmulator& device = rig.Emulator();
    PlantSettings(device, c.Version);
    rig.Connect(c.Module ? 1 : 2);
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
    if (c.CutAt.empty()) {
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
        rig.Connect(c.Module ? 1 : 2);
    }
    const double readS = SecondsSince(start);
    start = Clock::now();
    const bool written = rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 10min);
    const double writeS = SecondsSince(start);
    int writes = 0;
    for (const std::string& command : device.Commands())
        if (command.find('=') != std::string::npos) ++writes;
    std::vector<std::string> changed =
        c.Module ? ChangedSettings(moduleBefore, device.Module()) : ChangedSettings(panelBefore, device.Panel());
    std::string names;
    for (const std::string& n : changed) names += (names.empty() ? "" : ", ") + n;
    std::printf("  %-22s read-all %5.1f s, not read %-3s | write-all %5.1f s, not written %-3s | setting writes %3d | %s%s\n",
                c.Name, readS, ClosingCount(rig, QStringLiteral("Не прочитано значений: ")).c_str(), writeS,
                ClosingCount(rig, QStringLiteral("Не записано значений: ")).c_str(), writes,
                changed.empty() ? "device unchanged" : "CHANGED: ", names.c_str());
    if (!read || !written || !changed.empty()) std::printf("    NOT MET\n");
    std::fflush(stdout);
}

}  // namespace

void RunRoundTripCase() {
    QtApp();
    std::printf("Read-all then write-all on a healthy line; with the programming code and the EXIT\n"
                "button (panel) or the panel count (module) refused; with the partitions (p) or zones (z)\n"
                "refused while the pages held a fire partition; and with the read-all ended by a\n"
                "disconnect at the zones page (module: at the restart event), then a new connection and\n"
                "write-all. Goal: the device keeps every setting; each value not read counts once as not\n"
                "read and is left out of the write, with what the page rules derive from it.\n");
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
    };
    for (const TRoundTrip& c : cases) RunRoundTrip(c);
}
