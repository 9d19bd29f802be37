// Read-all then write-all leaves the device exactly as it was: for panels of every firmware
// generation and for the RS-485 module, whatever the pages showed before the read. A value the
// device refuses to give is marked on its page, left out of the write and named in the log pane,
// so the device keeps it. Through the real main window and its controller against the emulator.
#include "PanelPagesDriver.h"

#include "guisupport/MainWindowRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

// A panel set up as an installer leaves one: every setting away from what the pages' defaults
// show, in the panel's own encodings: unused code slots hold the filler "0001" and "no delay" is
// a delay of 1, as a write gives them; a panel before 0.38 puts one partition on the EXIT button.
void CustomPanel(PanelState& s, const std::string& version, bool oneExitPartition) {
    s.versionText = version;
    s.outputsControl = 1;
    s.outputsState = 2;
    s.restartEvent = true;
    s.alarmButtons = 2;
    s.sirenOnPanic = true;
    s.keypadLockMinutes = 7;
    s.autotestHours = 5;
    s.thresholds = {{{40, 250, 480, 760, 950}, {90, 310, 520, 690, 870}, {120, 333, 555, 777, 999}}};
    s.loopResistors = "0A141E05100F2814C8FF";
    s.codesCount = 3;
    s.codes = {"1234010", "5678031", "2468200", "0001000", "0001000",
               "0001000", "0001000", "0001000", "0001000", "0001000"};
    s.programmingCode = "4321";
    s.partitions = {"111010014", "110100028", "011000001", "01000001E", "111100005", "01000003C"};
    s.sirenDuration = 90;
    s.eventLimit = 30;
    s.sirenOffOnCancel = true;
    s.exitButtonMask = oneExitPartition ? 0x04 : 0x15;
    s.zones = {"01113001", "01213005", "00313014", "01413001", "01513001", "01613001"};
}

void CustomModule(ModuleState& s) {
    s.speedItem = 0;
    s.restartEvent = true;
    s.networkCount = 2;
    s.networkNumbers[0] = 0x0001;
    s.networkNumbers[1] = 0x0B2C;
    s.linkLossCode = "3130";
}

template <typename T>
void Set(TformMain& w, const char* page, const char* control, const std::function<void(T*)>& set) {
    TformIncl* p = w.PageByName(QString::fromUtf8(page));
    if (auto* c = qobject_cast<T*>(p->FindControl(QString::fromUtf8(control)))) set(c);
}

// Before the read the pages show what another device had, far from this one's settings.
void ShowAnotherDevice(TformMain& w) {
    w.N2Click();  // the defaults of every page
    auto check = [&](const char* page, const char* name, bool on) {
        Set<QCheckBox>(w, page, name, [on](QCheckBox* c) { c->setChecked(on); });
    };
    auto text = [&](const char* page, const char* name, const char* value) {
        Set<QLineEdit>(w, page, name, [value](QLineEdit* e) { e->setText(QString::fromUtf8(value)); });
    };
    check("formCommon", "cbRstEv", false);
    check("formCommon", "cbSyr", false);
    text("formCommon", "meMasterKey", "9563");
    check("formPartitions", "cbWithoutLimit", true);
    text("formPartitions", "meCA", "005");
    text("formPartitions", "etSyr", "200");
    check("formPartitions", "cbSyr1", false);
    for (int p = 1; p <= 6; ++p) check("formPartitions", N("CheckBox", p).toUtf8().constData(), p % 2 == 0);
    text("formCodes", "meMCode", "9563");
    text("formCodes", "etCode1", "7777");
    check("formCodes", "cbRazd11", true);
    text("formKbds", "etKBSNum", "0");
}

struct TRoundTripCase {
    std::string name;
    DeviceEmulator::Kind kind;
    std::string version;               // the panel's version answer (panel cases)
    std::vector<std::string> refused;  // commands the device answers with a refusal
    std::vector<std::string> told;     // log-pane lines that must stand (without time stamps)
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) { *os << c.name; }

// Thresholds may come back one code apart (a code goes out as the resistance the page shows);
// everything else exactly.
std::vector<std::string> Changed(PanelState before, PanelState after) {
    for (std::size_t n = 0; n < 3; ++n)
        for (std::size_t i = 0; i < 5; ++i)
            if (std::abs(before.thresholds[n][i] - after.thresholds[n][i]) <= 1) after.thresholds[n][i] = before.thresholds[n][i];
    return ChangedSettings(before, after);
}

bool LogHolds(TMainWindowRig& rig, const std::string& line) {
    for (const QString& l : rig.LogLines())
        if (l.endsWith(QString::fromStdString(line))) return true;
    return false;
}

class ReadAllThenWriteAll : public ::testing::TestWithParam<TRoundTripCase> {};

TEST_P(ReadAllThenWriteAll, LeavesTheDeviceAsItWas) {
    const TRoundTripCase& c = GetParam();
    TMainWindowRig rig(c.kind);
    const bool module = c.kind == DeviceEmulator::Kind::Module;
    if (module)
        rig.Emulator().UpdateModule(CustomModule);
    else
        rig.Emulator().UpdatePanel([&](PanelState& s) { CustomPanel(s, c.version, c.version < "VER Torvix 000.038"); });
    ShowAnotherDevice(rig.Window());
    rig.Connect(module ? 1 : 2);
    const PanelState panelBefore = rig.Emulator().Panel();
    const ModuleState moduleBefore = rig.Emulator().Module();
    const char address[] = "+0001:ERR\r\n";
    for (const std::string& command : c.refused)
        rig.Emulator().SetReply(command, module ? std::string("+000A:ERR\r\n") : std::string(address));

    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, std::chrono::seconds(90)));
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, std::chrono::seconds(90)));

    if (module)
        EXPECT_EQ(ChangedSettings(moduleBefore, rig.Emulator().Module()), std::vector<std::string>{});
    else
        EXPECT_EQ(Changed(panelBefore, rig.Emulator().Panel()), std::vector<std::string>{});

    for (const std::string& line : c.told) EXPECT_TRUE(LogHolds(rig, line)) << line;
    if (c.refused.empty()) {
        EXPECT_TRUE(LogHolds(rig, "Чтение завершено. Не прочитано значений: 0"));
        EXPECT_TRUE(LogHolds(rig, "Запись завершена. Не записано значений: 0"));
    }
}

const std::vector<TRoundTripCase> kRoundTrips{
    {"Panel0_14", DeviceEmulator::Kind::Panel, "VER Torvix 000.014", {}, {}},
    {"Panel0_33", DeviceEmulator::Kind::Panel, "VER Torvix 000.033", {}, {}},
    {"Panel0_39", DeviceEmulator::Kind::Panel, "VER Torvix 000.039", {}, {}},
    {"Panel1_2", DeviceEmulator::Kind::Panel, "VER Torvix 001.002", {}, {}},
    {"Module", DeviceEmulator::Kind::Module, "", {}, {}},
    {"Panel0_33Refusing",
     DeviceEmulator::Kind::Panel,
     "VER Torvix 000.033",
     {"kB", "x"},
     {"Не прочитано (страница «Коды»): код для программирования",
      "Не прочитано (страница «Настройки разделов»): разделы, назначенные на кнопку \"EXIT\"",
      "Не записано (страница «Коды»): код для программирования — значение не прочитано",
      "Не записано (страница «Настройки разделов»): разделы, назначенные на кнопку \"EXIT\" — значение не прочитано",
      "Чтение завершено. Не прочитано значений: 2", "Запись завершена. Не записано значений: 2"}},
    {"Panel1_2Refusing",
     DeviceEmulator::Kind::Panel,
     "VER Torvix 001.002",
     {"kB", "x"},
     {"Не записано (страница «Коды»): код для программирования — значение не прочитано",
      "Не записано (страница «Настройки разделов»): разделы, назначенные на кнопку \"EXIT\" — значение не прочитано",
      "Чтение завершено. Не прочитано значений: 2", "Запись завершена. Не записано значений: 2"}},
    {"ModuleRefusing",
     DeviceEmulator::Kind::Module,
     "",
     {"k"},
     {"Не прочитано (страница «Настройки Торвикс»): количество Торвикс, подключенных к RS485",
      "Не записано (страница «Настройки Торвикс»): количество Торвикс, подключенных к RS485 — значение не прочитано",
      "Чтение завершено. Не прочитано значений: 1", "Запись завершена. Не записано значений: 1"}},
};

INSTANTIATE_TEST_SUITE_P(Devices, ReadAllThenWriteAll, ::testing::ValuesIn(kRoundTrips), CaseName<TRoundTripCase>);

}  // namespace
