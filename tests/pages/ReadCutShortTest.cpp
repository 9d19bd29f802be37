// A read or write that does not get to every value: ended by the user's disconnect, the
// window's close or a lost line, or stopped at a command the device does not take. What a read
// did not get shows what the page showed before, stays marked over a reconnect and is left out
// of every write, so the device keeps it; current.ini keeps what it held for it; and the log
// pane names and counts every value not read or not written. Through the real main window and
// its controller against the emulator.
#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

#include "engine/NotReadMark.h"
#include "guisupport/MainWindowRig.h"
#include "ui/IniFile.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

// The command of the emulator's log that starts with `prefix`; empty when none does.
std::string CommandStarting(DeviceEmulator& emu, const std::string& prefix) {
    for (const std::string& command : emu.Commands())
        if (command.rfind(prefix, 0) == 0) return command;
    return {};
}

// The values of the panel pages' sections in current.ini, by "section/key".
const QStringList kPanelPages{QStringLiteral("formZones"), QStringLiteral("formPartitions"), QStringLiteral("formACPs"),
                              QStringLiteral("formCodes")};
QHash<QString, QString> PanelPagesIn(const QString& file) {
    QHash<QString, QString> values;
    TIniFile ini(file);
    for (const QString& section : kPanelPages)
        for (const QString& key : ini.Keys(section)) values.insert(section + '/' + key, ini.ReadString(section, key, {}));
    return values;
}

void ExpectSameValues(const QHash<QString, QString>& before, const QHash<QString, QString>& after) {
    ASSERT_GT(before.size(), 100);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key(), QStringLiteral("(none)")).toStdString(), it.value().toStdString()) << it.key().toStdString();
}

bool WaitIdle(TformMain& w) {
    return WaitUntil([&] {
        return w.MainThread() && w.MainThread()->Command.load() == wcIdle && w.OutArray()->PendingCount() == 0;
    }, 60s);
}

struct TCutCase {
    std::string name;
    int linkType;
    DeviceEmulator::Kind kind;
    std::string cutAt;  // the command the read waits on when the user disconnects
};
void PrintTo(const TCutCase& c, std::ostream* os) { *os << c.name; }

class DisconnectDuringReadAll : public ::testing::TestWithParam<TCutCase> {};

// The user disconnects while read-all waits on a page: the read says it was cut short and how
// many values it did not get, naming each; connected again, write-all leaves every one of them
// out, naming it, and the device is as it was.
TEST_P(DisconnectDuringReadAll, NextConnectionWritesNothingTheReadDidNotGet) {
    const TCutCase& c = GetParam();
    TMainWindowRig rig(c.kind);
    const bool module = c.kind == DeviceEmulator::Kind::Module;
    PlantCustomDevice(rig);
    ShowAnotherDevice(rig.Window());
    rig.Connect(c.linkType);
    const PanelState panelBefore = rig.Emulator().Panel();
    const ModuleState moduleBefore = rig.Emulator().Module();

    // The device answers nothing from the cut on, however long the user takes to disconnect.
    rig.Emulator().SetSilentFrom(c.cutAt);
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }));
    rig.Window().tbtnReadAllClick();
    ASSERT_TRUE(WaitForCommand(rig.Emulator(), c.cutAt));
    rig.Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().OutArray()->PendingCount() == 0; }));
    rig.Emulator().ClearFaults();

    const int notRead = CountIn(rig, QStringLiteral("Чтение прервано. Не прочитано значений:"));
    const QStringList named = NamedNotRead(rig);
    EXPECT_GE(notRead, 2) << rig.LogLines().join(u'\n').toStdString();
    EXPECT_EQ(named.size(), notRead) << named.join(u'\n').toStdString();

    rig.Connect(c.linkType);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    if (module)
        EXPECT_EQ(ChangedSettings(moduleBefore, rig.Emulator().Module()), std::vector<std::string>{});
    else
        EXPECT_EQ(Changed(panelBefore, rig.Emulator().Panel()), std::vector<std::string>{});
    // Every value the read named is named again as not written, and counted; the module's
    // history pointer, which the read of the history page asks for, is never written.
    const QStringList lines = rig.LogLines();
    const QString historyPointer = QStringLiteral("История: указатель истории");
    EXPECT_EQ(named.contains(historyPointer), module);
    for (const QString& value : named) {
        if (value == historyPointer) continue;
        const QString page = value.section(QStringLiteral(": "), 0, 0);
        const QString what = value.section(QStringLiteral(": "), 1);
        const QString line = QStringLiteral("Не записано (страница «%1»): %2 — значение не прочитано").arg(page, what);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(line); }))
            << line.toStdString();
    }
    EXPECT_EQ(CountIn(rig, QStringLiteral("Запись завершена. Не записано значений:")), notRead - (module ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(LinkTypes, DisconnectDuringReadAll,
                         ::testing::Values(TCutCase{"Module", 1, DeviceEmulator::Kind::Module, "r"},
                                           TCutCase{"Panel", 2, DeviceEmulator::Kind::Panel, "z"},
                                           TCutCase{"PanelBehindModule", 3, DeviceEmulator::Kind::PanelBehindModule, "z"}),
                         CaseName<TCutCase>);

// The window closes while read-all waits on the zones page: current.ini holds, for every page
// the read did not get to, what it held before; the general page, read, holds the panel's.
TEST(CloseDuringReadAll, CurrentIniKeepsWhatTheReadDidNotGet) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomPanel(s, "VER Torvix 000.039", false); });
    ShowAnotherDevice(rig.Window());
    ASSERT_TRUE(rig.Window().SavePagesToCurrentIni());
    const QString file = rig.Folder() + QStringLiteral("current.ini");
    const QHash<QString, QString> before = PanelPagesIn(file);
    rig.Connect(2);

    rig.Emulator().SetSilentFrom("z");
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }));
    rig.Window().tbtnReadAllClick();
    ASSERT_TRUE(WaitForCommand(rig.Emulator(), "z"));
    QPointer<QTimer> answer = AnswerNextModal("TformExitMessage", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    rig.Window().close();
    delete answer.data();

    // The zones, partitions, loop and codes pages were not read.
    ExpectSameValues(before, PanelPagesIn(file));
    // The general page was read before the zones: its values are the panel's.
    EXPECT_EQ(TIniFile(file).ReadString(QStringLiteral("formCommon"), QStringLiteral("cbRstEv"), {}), QStringLiteral("1"));
}

// Read-all clears every page, also those of the other device kind, which no read fills: once the
// module's read has ended the panel pages show again what they showed, and current.ini keeps what
// they held, as it does the live loop levels no read gives.
TEST(ReadOfTheOtherKind, CurrentIniKeepsThePagesTheDeviceDoesNotHave) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    ShowAnotherDevice(rig.Window());
    Set<QCheckBox>(rig.Window(), "formPartitions", "cbFire2", [](QCheckBox* b) { b->setChecked(true); });
    ASSERT_TRUE(rig.Window().SavePagesToCurrentIni());
    const QString file = rig.Folder() + QStringLiteral("current.ini");
    const QHash<QString, QString> before = PanelPagesIn(file);
    rig.Connect(1);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    ASSERT_TRUE(LogHolds(rig, "Чтение завершено. Не прочитано значений: 0"));
    // The screen shows the panel pages as they were.
    EXPECT_TRUE(Ctl<QCheckBox>(rig.Window().PageByName(QStringLiteral("formPartitions")), QStringLiteral("cbFire2"))->isChecked());
    rig.Disconnect();
    ASSERT_TRUE(rig.Window().SavePagesToCurrentIni());
    ExpectSameValues(before, PanelPagesIn(file));
}

// The line goes while read-all waits on the loop page: the general, zones and partitions pages
// were read, the loop and codes pages not; each value not read is named and counted.
TEST(LineLost, ReadAllCountsTheValuesOfThePagesItDidNotReach) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomPanel(s, "VER Torvix 000.039", false); });
    rig.Connect(2);
    rig.Emulator().SetHangUpAt("t0");
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }));
    rig.Window().tbtnReadAllClick();
    ASSERT_TRUE(WaitForCommand(rig.Emulator(), "t0"));
    ASSERT_TRUE(WaitIdle(rig.Window()));

    const QStringList expected{
        QStringLiteral("Шлейфы: пороговые значения шлейфа АЦП 1"), QStringLiteral("Шлейфы: пороговые значения шлейфа АЦП 2"),
        QStringLiteral("Шлейфы: пороговые значения шлейфа АЦП 3"), QStringLiteral("Шлейфы: номиналы резисторов"),
        QStringLiteral("Коды: код для программирования"),         QStringLiteral("Коды: коды постановки/снятия")};
    EXPECT_EQ(NamedNotRead(rig), expected);
    EXPECT_EQ(CountIn(rig, QStringLiteral("Чтение прервано. Не прочитано значений:")), 6);
}

// The line goes as a module's read-all asks for the network list: the walk does not reach the
// history page, whose read gets the device's history pointer first. The pointer is named and
// counted with the network page's values, with and without the link-loss code of 100.5.
struct TModuleCutCase {
    std::string name;
    std::string version;
    QStringList notRead;
};
void PrintTo(const TModuleCutCase& c, std::ostream* os) { *os << c.name; }

class LineLostOnModule : public ::testing::TestWithParam<TModuleCutCase> {};

TEST_P(LineLostOnModule, ReadAllCountsTheHistoryPointerItDidNotReach) {
    const TModuleCutCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    rig.Emulator().UpdateModule([&](ModuleState& s) {
        CustomModule(s);
        s.versionText = c.version;
    });
    rig.Connect(1);
    rig.Emulator().SetHangUpAt("k");
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }));
    rig.Window().tbtnReadAllClick();
    ASSERT_TRUE(WaitForCommand(rig.Emulator(), "k"));
    ASSERT_TRUE(WaitIdle(rig.Window()));

    EXPECT_EQ(NamedNotRead(rig).join(u'\n').toStdString(), c.notRead.join(u'\n').toStdString());
    EXPECT_EQ(CountIn(rig, QStringLiteral("Чтение прервано. Не прочитано значений:")), c.notRead.size());
}

INSTANTIATE_TEST_SUITE_P(
    Firmware, LineLostOnModule,
    ::testing::Values(TModuleCutCase{"Module1004", "VER RS485 100.004",
                                     {QStringLiteral("Настройки Торвикс: количество Торвикс, подключенных к RS485"),
                                      QStringLiteral("История: указатель истории")}},
                      TModuleCutCase{"Module1005", "VER RS485 100.005",
                                     {QStringLiteral("Настройки Торвикс: количество Торвикс, подключенных к RS485"),
                                      QStringLiteral("Настройки Торвикс: код тревоги при пропадании связи с панелью"),
                                      QStringLiteral("История: указатель истории")}}),
    CaseName<TModuleCutCase>);

// The line goes while write-all waits on the loop page: the values of the loop and codes pages
// were not written; each is named and counted.
TEST(LineLost, WriteAllCountsTheValuesOfThePagesItDidNotReach) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomPanel(s, "VER Torvix 000.039", false); });
    rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    // The first command of the loop page as a write-all sends it.
    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    const std::string loopCommand = CommandStarting(rig.Emulator(), "t00=");
    ASSERT_FALSE(loopCommand.empty());
    rig.Emulator().SetHangUpAt(loopCommand);
    rig.Emulator().ClearLog();
    rig.Window().tbtnWriteAllClick();
    ASSERT_TRUE(WaitForCommand(rig.Emulator(), loopCommand));
    ASSERT_TRUE(WaitIdle(rig.Window()));

    for (const char* what : {"«Шлейфы»): пороговые значения шлейфа АЦП 1", "«Шлейфы»): пороговые значения шлейфа АЦП 3",
                             "«Шлейфы»): номиналы резисторов", "«Коды»): код для программирования",
                             "«Коды»): коды постановки/снятия"})
        EXPECT_TRUE(LogHolds(rig, std::string("Не записано (страница ") + what + " — запись остановлена раньше")) << what;
    EXPECT_EQ(CountIn(rig, QStringLiteral("Запись прервана. Не записано значений:")), 6) << rig.LogLines().join(u'\n').toStdString();
}

// A run of commands for one record stops at the first command the panel does not take: the
// commands after it are not sent, and each is named. Each value of the run counts once (the
// partitions, the codes, a loop's thresholds), as it does when the write stops before the run;
// the programming code and the codes that follow it in one run are two values.
struct TStopCase {
    std::string name;
    std::string refused;              // the start of the command refused three times
    std::vector<std::string> unsent;  // the starts of the commands of the same run after it
    int notWritten;                   // the count the write ends with
};
void PrintTo(const TStopCase& c, std::ostream* os) { *os << c.name; }

class RecordWriteStops : public ::testing::TestWithParam<TStopCase> {};

TEST_P(RecordWriteStops, AtTheFirstCommandNotTaken) {
    const TStopCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomPanel(s, "VER Torvix 001.002", false); });
    rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    // The commands as a write-all sends them.
    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    const std::string refused = CommandStarting(rig.Emulator(), c.refused);
    std::vector<std::string> unsent;
    for (const std::string& start : c.unsent) unsent.push_back(CommandStarting(rig.Emulator(), start));
    ASSERT_FALSE(refused.empty());

    rig.Emulator().SetReply(refused, "+0001:ERR\r\n");
    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    const auto commands = rig.Emulator().Commands();
    const QStringList lines = rig.LogLines();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), refused), 3);
    for (const std::string& command : unsent) {
        ASSERT_FALSE(command.empty());
        EXPECT_EQ(std::count(commands.begin(), commands.end(), command), 0) << command;
        const QString line = QString::fromStdString("команда «" + command +
                                                    "» — не отправлена: запись остановлена на команде, которую устройство не приняло");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(line); }))
            << line.toStdString();
    }
    EXPECT_TRUE(LogHolds(rig, "команда «" + refused + "» — устройство не приняло"));
    EXPECT_EQ(CountIn(rig, QStringLiteral("Запись завершена. Не записано значений:")), c.notWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, RecordWriteStops,
    ::testing::Values(TStopCase{"Partitions", "p4=", {"p5=", "p6="}, 1}, TStopCase{"Codes", "k2=", {"k3="}, 1},
                      // The programming code refused: the codes after it are a second value.
                      TStopCase{"ProgrammingCode", "kB=", {"k=", "k1=", "k2=", "k3="}, 2},
                      TStopCase{"Thresholds", "t12=", {"t13=", "t14="}, 1}),
    CaseName<TStopCase>);

// Rows of the module's list that could not be read are each named, with the list they belong
// to, and the list is left out of the write: the module keeps it.
TEST(ModuleListRows, EachRowNotReadIsNamedAndTheListLeftOut) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    rig.Emulator().UpdateModule([](ModuleState& s) {
        CustomModule(s);
        s.networkCount = 3;
        s.networkNumbers[2] = 0x0C3D;
    });
    rig.Connect(1);
    const ModuleState before = rig.Emulator().Module();
    rig.Emulator().SetReply("K00", "+000A:ERR\r\n");
    rig.Emulator().SetReply("K02", "+000A:ERR\r\n");
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    rig.Emulator().ClearReply("K00");
    rig.Emulator().ClearReply("K02");
    EXPECT_EQ(NamedNotRead(rig), (QStringList{QStringLiteral("Настройки Торвикс: № в сети в строке 1"),
                                              QStringLiteral("Настройки Торвикс: № в сети в строке 3")}));
    EXPECT_EQ(CountIn(rig, QStringLiteral("Чтение завершено. Не прочитано значений:")), 2);

    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    EXPECT_EQ(ChangedSettings(before, rig.Emulator().Module()), std::vector<std::string>{});
    for (const char* row : {"1", "3"})
        EXPECT_TRUE(LogHolds(rig, std::string("Не записано (страница «Настройки Торвикс»): № в сети в строке ") + row +
                                      " — значение не прочитано"))
            << row;
    EXPECT_EQ(CountIn(rig, QStringLiteral("Запись завершена. Не записано значений:")), 2);
}

}  // namespace
