// Read-all then write-all through the real window, for panels of each firmware generation and
// for the module, on a healthy line and with a device that refuses some values: the device must
// keep every setting, and every value refused must be named as neither read nor written. Prints
// the time of each batch, the counts the log pane closes them with, the setting writes sent and
// what changed on the device.
#include "BenchCases.h"
#include "BenchDevice.h"

#include "guisupport/MainWindowRig.h"
#include "support/DeviceEmulator.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"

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

    Clock::time_point start = Clock::now();
    const bool read = rig.RunPageCommand(&TformMain::tbtnReadAllClick, 10min);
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
    std::printf("Read-all then write-all on a healthy line, and with the programming code and the EXIT\n"
                "button (panel) or the panel count (module) refused. Goal: the device keeps every setting;\n"
                "each refused value counts once as not read and once as not written.\n");
    const std::vector<TRoundTrip> cases{
        {"panel 0.14", false, "VER Torvix 000.014", {}},
        {"panel 0.33", false, "VER Torvix 000.033", {}},
        {"panel 0.39", false, "VER Torvix 000.039", {}},
        {"panel 1.2", false, "VER Torvix 001.002", {}},
        {"module", true, "VER Torvix 000.039", {}},
        {"panel 0.33, kB x ERR", false, "VER Torvix 000.033", {"kB", "x"}},
        {"panel 1.2, kB x ERR", false, "VER Torvix 001.002", {"kB", "x"}},
        {"module, k ERR", true, "VER Torvix 000.039", {"k"}},
    };
    for (const TRoundTrip& c : cases) RunRoundTrip(c);
}
