// A read that fails says so: every value or record a page read could not get from the device
// has its own line in the log pane naming the page, and a read or read-all ends with one line
// giving how many values were not read. A device that refuses a command or answers a number it
// cannot hold gives no value either: the control keeps what it showed, and the next write puts
// nothing of that answer on the device. Through the real main window against the device emulator.
#include "PanelPagesDriver.h"

#include "guisupport/MainWindowRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

const QString kUnread = QStringLiteral("Не прочитано (страница «");
const QString kSummary = QStringLiteral("Чтение завершено. Не прочитано значений: ");

std::string Unread(const char* page, const char* what) {
    return (kUnread + QString::fromUtf8(page) + QStringLiteral("»): ") + QString::fromUtf8(what)).toStdString();
}

std::string Summary(int count) { return (kSummary + QString::number(count)).toStdString(); }

// The log pane's lines that report values not read and the closing counts, without their time
// stamps, in the order they were written.
std::vector<std::string> ReportLines(TMainWindowRig& rig) {
    std::vector<std::string> out;
    for (const QString& line : rig.LogLines()) {
        for (const QString& start : {kUnread, kSummary}) {
            const qsizetype at = line.indexOf(start);
            if (at >= 0) out.push_back(line.mid(at).toStdString());
        }
    }
    return out;
}

// A module listing three panels (0001, 0B2C, 00FE), connected.
void ConnectModuleWithThreePanels(TMainWindowRig& rig) {
    rig.Emulator().UpdateModule([](ModuleState& s) {
        s.networkCount = 3;
        s.networkNumbers[0] = 0x0001;
        s.networkNumbers[1] = 0x0B2C;
        s.networkNumbers[2] = 0x00FE;
    });
    rig.Connect(1);
}

struct TFailedReadCase {
    std::string name;
    std::function<void(TPanelPages&)> arrange;  // shows the page, breaks the device's answers
    void (TformMain::*command)();
    std::vector<std::string> expected;          // the report lines, summary last
    std::function<void(TPanelPages&)> check;    // what the page shows for the failed values
};

void PrintTo(const TFailedReadCase& c, std::ostream* os) { *os << c.name; }

class FailedReadIsLogged : public ::testing::TestWithParam<TFailedReadCase> {};

TEST_P(FailedReadIsLogged, OneLinePerValueAndTheCount) {
    const TFailedReadCase& c = GetParam();
    TPanelPages d(true, "VER Torvix 000.039");
    c.arrange(d);
    d.Run(c.command);
    // Every line of the read is written before the busy state ends.
    EXPECT_EQ(ReportLines(d.Rig()), c.expected);
    if (c.check) c.check(d);
}

const std::vector<TFailedReadCase> kFailedReads{
    {"GeneralSpeedSilent",
     [](TPanelPages& d) {
         Ctl<QComboBox>(d.Window().PageByName("formCommon"), "cbSpeed")->setCurrentIndex(1);
         d.Emu().SetSilentFor("b", 3);
     },
     &TformMain::tbtnReadClick,
     {Unread("Общие", "скорость обмена"), Summary(1)},
     [](TPanelPages& d) {
         // The speed the page showed stays: the device's item 0 was not read.
         EXPECT_EQ(Ctl<QComboBox>(d.Window().PageByName("formCommon"), "cbSpeed")->currentIndex(), 1);
     }},
    // Refusals and numbers the page cannot show: each value is named, and its control keeps
    // what it showed.
    {"GeneralRefusedAndOutOfRange",
     [](TPanelPages& d) {
         TformIncl* page = d.Window().PageByName("formCommon");
         Ctl<QComboBox>(page, "cbSpeed")->setCurrentIndex(1);
         Ctl<QComboBox>(page, "cbBK3")->setCurrentIndex(3);
         d.Emu().SetReply("b", DeviceEmulator::Framed(1, "7"));
         d.Emu().SetReply("r", "+0001:ERR\r\n");
         d.Emu().SetReply("AA", DeviceEmulator::Framed(1, "18"));
         d.Emu().SetReply("yt", "+0001:ERR\r\n");
         d.Emu().SetReply("bk", DeviceEmulator::Framed(1, "10"));
     },
     &TformMain::tbtnReadClick,
     {Unread("Общие", "скорость обмена"), Unread("Общие", "событие рестарта панели"),
      Unread("Общие", "дополнительный автотест"),
      Unread("Общие", "включение сирены при нажатии кнопки \"Экстренная помощь\""),
      Unread("Общие", "блокировка клавиатуры"), Summary(5)},
     [](TPanelPages& d) {
         TformIncl* page = d.Window().PageByName("formCommon");
         EXPECT_EQ(Ctl<QComboBox>(page, "cbSpeed")->currentIndex(), 1);
         EXPECT_EQ(Ctl<QComboBox>(page, "cbBK3")->currentIndex(), 3);
     }},
    // The page stops at the outputs: every value after them is not read either.
    {"GeneralOutputsSilent",
     [](TPanelPages& d) { d.Emu().SetSilentFor("e", 3); },
     &TformMain::tbtnReadClick,
     {Unread("Общие", "параметры выходов"), Unread("Общие", "мастер-ключ"),
      Unread("Общие", "режим работы тревожных кнопок"), Unread("Общие", "дополнительный автотест"),
      Unread("Общие", "включение сирены при нажатии кнопки \"Экстренная помощь\""),
      Unread("Общие", "блокировка клавиатуры"), Summary(6)},
     nullptr},
    // A siren duration that is no number is not read; the partitions' other values are.
    {"PartitionsSirenNotANumber",
     [](TPanelPages& d) {
         d.ShowPartitions();
         d.PEdit("etSyr")->setText("120");
         d.Emu().SetReply("y", DeviceEmulator::Framed(1, "ZZ"));
     },
     &TformMain::tbtnReadClick,
     {Unread("Настройки разделов", "длительность сирены"), Summary(1)},
     [](TPanelPages& d) { EXPECT_EQ(d.PEdit("etSyr")->text(), "120"); }},
    // A zone digit the panel cannot hold makes the zones' answer no value: nothing of it is shown.
    {"ZoneStateNine",
     [](TPanelPages& d) {
         d.ShowZones();
         d.Emu().SetReply("z", DeviceEmulator::Framed(1, "91113000 01113000 01213000 01213000 01313000 01313000"));
     },
     &TformMain::tbtnReadClick,
     {Unread("Параметры шлейфов", "параметры зон"), Summary(1)},
     nullptr},
    {"ReadAllHealthy", [](TPanelPages&) {}, &TformMain::tbtnReadAllClick, {Summary(0)}, nullptr},
    // One count for the whole read-all, after every page.
    {"ReadAllWithFailuresOnThreePages",
     [](TPanelPages& d) {
         d.Emu().SetSilentFor("z", 3);
         d.Emu().SetSilentFor("t1", 3);
         d.Emu().SetSilentFor("kB", 3);
     },
     &TformMain::tbtnReadAllClick,
     {Unread("Параметры шлейфов", "параметры зон"), Unread("Шлейфы", "пороговые значения шлейфа АЦП 2"),
      Unread("Коды", "код для программирования"), Summary(3)},
     nullptr},
    {"LoopResistorPairNotANumber",
     [](TPanelPages& d) {
         d.Show(QStringLiteral("Шлейфы"), d.Window().PageByName("formACPs"));
         d.Emu().UpdatePanel([](PanelState& s) { s.loopResistors = "0805G00A05030303FFFF"; });
         for (const char* name : {"etNomZone11", "etNomZone31", "etNomZone13"})
             Ctl<QLineEdit>(d.Window().PageByName("formACPs"), QLatin1String(name))->setText("7");
     },
     &TformMain::tbtnReadClick,
     {Unread("Шлейфы", "номиналы резисторов"), Summary(1)},
     [](TPanelPages& d) {
         // No nominal of that answer is shown; the edits show what they showed before the read.
         TformIncl* page = d.Window().PageByName("formACPs");
         for (const char* name : {"etNomZone11", "etNomZone31", "etNomZone13"})
             EXPECT_EQ(Ctl<QLineEdit>(page, QLatin1String(name))->text(), "7") << name;
     }},
};

INSTANTIATE_TEST_SUITE_P(Panel, FailedReadIsLogged, ::testing::ValuesIn(kFailedReads), CaseName<TFailedReadCase>);

TEST(FailedReadIsLoggedModule, AnUnreadNetworkNumberIsNamedByItsRow) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    ConnectModuleWithThreePanels(rig);
    rig.Emulator().SetSilentFor("K01", 3);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, std::chrono::seconds(60)));

    EXPECT_EQ(ReportLines(rig), (std::vector<std::string>{Unread("Настройки Торвикс", "№ в сети в строке 2"), Summary(1)}));
    auto* grid = qobject_cast<QTableWidget*>(rig.Window().PageByName("formKbds")->FindControl("SG"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->item(2, 1) ? grid->item(2, 1)->text() : QString(), "0000");
    EXPECT_EQ(grid->item(3, 1) ? grid->item(3, 1)->text() : QString(), "00FE");
}

// A panel refusing the programming code: the read names it and counts it, the page keeps the
// code it showed, marked as not read, and the write-all after it leaves the code out: the panel
// keeps what it had, and is not given "0000".
TEST(RefusedAnswerIsNotWritten, ProgrammingCode) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.Emu().UpdatePanel([](PanelState& s) { s.programmingCode = "4321"; });
    d.Run(&TformMain::tbtnReadAllClick);
    QLineEdit* code = Ctl<QLineEdit>(d.Window().PageByName("formCodes"), QStringLiteral("meMCode"));
    ASSERT_EQ(code->text(), "4321");
    const PanelState before = d.Emu().Panel();
    const size_t earlier = ReportLines(d.Rig()).size();

    d.Emu().SetReply("kB", "+0001:ERR\r\n");
    d.Run(&TformMain::tbtnReadAllClick);
    const std::vector<std::string> lines = ReportLines(d.Rig());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(earlier), lines.end()),
              (std::vector<std::string>{Unread("Коды", "код для программирования"), Summary(1)}));
    EXPECT_EQ(code->text(), "4321");

    d.Emu().ClearReply("kB");
    d.Run(&TformMain::tbtnWriteAllClick);
    EXPECT_TRUE(d.CommandsStarting("kB=").empty());
    const PanelState after = d.Emu().Panel();
    EXPECT_EQ(after.programmingCode, "4321");
    EXPECT_EQ(after.codesCount, before.codesCount);
    EXPECT_EQ(after.codes, before.codes);
}

// Refused flags and a refused code record: the read names them, the boxes and the code row keep
// what they showed before the read cleared the page, and the write-all after it leaves them out,
// so the panel keeps what it had instead of "off" and an empty row.
TEST(RefusedAnswerIsNotWritten, FlagsAndCodeRecordKeepWhatThePageShowed) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.Emu().UpdatePanel([](PanelState& s) {
        s.restartEvent = true;
        s.sirenOnPanic = true;
        s.sirenOffOnCancel = true;
        s.codesCount = 2;
        s.codes[1] = "5678030";
    });
    d.Run(&TformMain::tbtnReadAllClick);
    QCheckBox* restart = Ctl<QCheckBox>(d.Window().PageByName("formCommon"), QStringLiteral("cbRstEv"));
    ASSERT_TRUE(restart->isChecked());
    const PanelState before = d.Emu().Panel();

    for (const char* command : {"r", "yt", "yc", "k2"}) d.Emu().SetReply(command, "+0001:ERR\r\n");
    d.Run(&TformMain::tbtnReadAllClick);
    EXPECT_TRUE(restart->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>(d.Window().PageByName("formCommon"), QStringLiteral("cbSyr"))->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>(d.Window().PageByName("formPartitions"), QStringLiteral("cbSyr1"))->isChecked());
    EXPECT_EQ(Ctl<QLineEdit>(d.Window().PageByName("formCodes"), QStringLiteral("etCode2"))->text(), "5678");

    for (const char* command : {"r", "yt", "yc", "k2"}) d.Emu().ClearReply(command);
    d.Run(&TformMain::tbtnWriteAllClick);
    for (const char* sent : {"r=", "yt=", "yc=", "k1=", "k2="}) EXPECT_TRUE(d.CommandsStarting(sent).empty()) << sent;
    const PanelState after = d.Emu().Panel();
    EXPECT_TRUE(after.restartEvent);
    EXPECT_TRUE(after.sirenOnPanic);
    EXPECT_TRUE(after.sirenOffOnCancel);
    EXPECT_EQ(after.codesCount, before.codesCount);
    EXPECT_EQ(after.codes, before.codes);
}

// The module refusing its restart flag: the box keeps what it showed, and the write-all after
// the read leaves the module's flag on.
TEST(RefusedAnswerIsNotWritten, ModuleRestartFlagKeepsWhatThePageShowed) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    rig.Emulator().UpdateModule([](ModuleState& s) { s.restartEvent = true; });
    rig.Connect(1);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, std::chrono::seconds(60)));
    QCheckBox* restart = Ctl<QCheckBox>(rig.Window().PageByName("formCommon"), QStringLiteral("cbRstEv"));
    ASSERT_TRUE(restart->isChecked());

    rig.Emulator().SetReply("r", "+000A:ERR\r\n");
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, std::chrono::seconds(60)));
    EXPECT_TRUE(restart->isChecked());

    rig.Emulator().ClearReply("r");
    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, std::chrono::seconds(60)));
    const std::vector<std::string> commands = rig.Emulator().Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "r=0"), 0);
    EXPECT_TRUE(rig.Emulator().Module().restartEvent);
}

struct TCountAnswerCase {
    std::string name;
    std::string answer;  // the module's whole line for "k"
};

void PrintTo(const TCountAnswerCase& c, std::ostream* os) { *os << c.name; }

class ModuleCountIsNotWritten : public ::testing::TestWithParam<TCountAnswerCase> {};

// A module whose count of panels is no value: the page keeps the list it showed, and the
// write-all after it leaves the list out, so the module keeps its own.
TEST_P(ModuleCountIsNotWritten, TheListStays) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    ConnectModuleWithThreePanels(rig);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, std::chrono::seconds(60)));
    const size_t earlier = ReportLines(rig).size();

    rig.Emulator().SetReply("k", GetParam().answer);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, std::chrono::seconds(60)));
    const std::vector<std::string> lines = ReportLines(rig);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(earlier), lines.end()),
              (std::vector<std::string>{Unread("Настройки Торвикс", "количество Торвикс, подключенных к RS485"), Summary(1)}));
    TformIncl* page = rig.Window().PageByName("formKbds");
    EXPECT_EQ(Ctl<QLineEdit>(page, QStringLiteral("etKBSNum"))->text(), "3");

    rig.Emulator().ClearReply("k");
    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, std::chrono::seconds(60)));
    const std::vector<std::string> commands = rig.Emulator().Commands();
    for (const std::string& c : commands) EXPECT_NE(c.rfind("k=", 0), 0u) << c;
    const ModuleState after = rig.Emulator().Module();
    EXPECT_EQ(after.networkCount, 3);
    EXPECT_EQ(std::vector<int>(after.networkNumbers.begin(), after.networkNumbers.begin() + 3),
              (std::vector<int>{0x0001, 0x0B2C, 0x00FE}));
}

INSTANTIATE_TEST_SUITE_P(Module, ModuleCountIsNotWritten,
                         ::testing::Values(TCountAnswerCase{"Refused", "+000A:ERR\r\n"},
                                           TCountAnswerCase{"WithoutOk", "+000A:3?\r\n"}),
                         CaseName<TCountAnswerCase>);

}  // namespace
