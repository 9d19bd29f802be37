// Read-all then write-all leaves the device exactly as it was: for panels of every firmware
// generation and for the RS-485 module, whatever the pages showed before the read. A value the
// device refuses to give is marked on its page, left out of the write and named in the log pane,
// so the device keeps it. Through the real main window and its controller against the emulator.
#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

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

struct TRoundTripCase {
    std::string name;
    DeviceEmulator::Kind kind;
    std::string version;               // the panel's version answer (panel cases)
    std::vector<std::string> refused;  // commands the device answers with a refusal
    std::vector<std::string> told;     // log-pane lines that must stand (without time stamps)
    // Before the read the pages also hold a fire partition 2, and the panel has zones 5 and 6
    // in partition 3 and code 1 on partitions 1 and 3: the page rules would move zones, EXIT
    // partitions and code partitions if they ran over values the read did not get.
    bool rules = false;
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) { *os << c.name; }

class ReadAllThenWriteAll : public ::testing::TestWithParam<TRoundTripCase> {};

TEST_P(ReadAllThenWriteAll, LeavesTheDeviceAsItWas) {
    const TRoundTripCase& c = GetParam();
    TMainWindowRig rig(c.kind);
    const bool module = c.kind == DeviceEmulator::Kind::Module;
    if (module)
        rig.Emulator().UpdateModule(CustomModule);
    else
        rig.Emulator().UpdatePanel([&](PanelState& s) {
            CustomPanel(s, c.version, c.version < "VER Torvix 000.038");
            if (c.rules) {
                s.zones[4] = "01313001";
                s.zones[5] = "01313001";
                s.codes[0] = "4321050";
                s.programmingCode = "1357";
            }
        });
    ShowAnotherDevice(rig.Window());
    if (c.rules)
        Set<QCheckBox>(rig.Window(), "formPartitions", "cbFire2", [](QCheckBox* b) { b->setChecked(true); });
    rig.Connect(module ? 1 : c.kind == DeviceEmulator::Kind::PanelBehindModule ? 3 : 2);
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

// The partitions or the zones not read: the page rules run over what the pages showed before
// the read, so the zones, the EXIT-button partitions and the codes' partitions they give are no
// panel's either, and stay as the panel has them.
const std::string kPartitionsNotRead = "Не прочитано (страница «Настройки разделов»): параметры разделов";
const std::string kZonesNotRead = "Не прочитано (страница «Параметры шлейфов»): параметры зон";
const std::string kPartitionsLeftOut =
    "Не записано (страница «Настройки разделов»): параметры разделов — значение не прочитано";
const std::string kZonesLeftOut = "Не записано (страница «Параметры шлейфов»): параметры зон — значение не прочитано";

std::vector<TRoundTripCase> RulesCases() {
    std::vector<TRoundTripCase> cases;
    const std::vector<std::pair<std::string, std::string>> panels{{"Panel0_33", "VER Torvix 000.033"},
                                                                  {"Panel0_39", "VER Torvix 000.039"},
                                                                  {"Panel1_2", "VER Torvix 001.002"}};
    const auto add = [&](const std::string& name, DeviceEmulator::Kind kind, const std::string& version) {
        const std::string exitButton = "Не записано (страница «Настройки разделов»): разделы, назначенные на кнопку \"EXIT\"";
        const std::string codes = "Не записано (страница «Коды»): коды постановки/снятия";
        cases.push_back({name + "PartitionsRefused", kind, version, {"p"},
                         {kPartitionsNotRead, kPartitionsLeftOut,
                          "Не записано (страница «Параметры шлейфов»): параметры зон — зависит от значения, которое не "
                          "прочитано: параметры разделов",
                          exitButton + " — зависит от значения, которое не прочитано: параметры разделов",
                          codes + " — зависит от значения, которое не прочитано: параметры разделов",
                          "Чтение завершено. Не прочитано значений: 1", "Запись завершена. Не записано значений: 4"},
                         true});
        cases.push_back({name + "ZonesRefused", kind, version, {"z"},
                         {kZonesNotRead, kZonesLeftOut,
                          exitButton + " — зависит от значения, которое не прочитано: параметры зон",
                          codes + " — зависит от значения, которое не прочитано: параметры зон",
                          "Чтение завершено. Не прочитано значений: 1", "Запись завершена. Не записано значений: 3"},
                         true});
        cases.push_back({name + "BothRefused", kind, version, {"p", "z"},
                         {kPartitionsNotRead, kZonesNotRead, kPartitionsLeftOut, kZonesLeftOut,
                          exitButton + " — зависит от значений, которые не прочитаны: параметры разделов, параметры зон",
                          codes + " — зависит от значений, которые не прочитаны: параметры разделов, параметры зон",
                          "Чтение завершено. Не прочитано значений: 2", "Запись завершена. Не записано значений: 4"},
                         true});
    };
    for (const auto& [name, version] : panels) add(name, DeviceEmulator::Kind::Panel, version);
    add("BehindModule1_2", DeviceEmulator::Kind::PanelBehindModule, "VER Torvix 001.002");
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RulesNotRead, ReadAllThenWriteAll, ::testing::ValuesIn(RulesCases()), CaseName<TRoundTripCase>);

}  // namespace
