// A read clears pages before it fills them, and clearing one page changes others through the loop
// and partition rules. Whatever the clearing changed and no read then set shows again what it
// showed: the panel pages a module's read-all does not read, the values an older panel firmware
// does not have, the EXIT-button and code partitions the rules took away from the zones' clearing,
// and a network row the module did not give. The screen and current.ini keep those values, so a
// write after a restart leaves the device as it was. After values are put back, the zones page's
// type texts and exit-delay copies agree with the values shown. Through the real main window
// against the device emulator.
#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

#include "engine/NotReadMark.h"
#include "guisupport/MainWindowRig.h"
#include "ui/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QHash>
#include <QTableWidget>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

void ShowPage(TformMain& w, const char* node, const char* page) {
    auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
    tree->setCurrentItem(tree->findItems(QString::fromUtf8(node), Qt::MatchExactly).front());
    ASSERT_TRUE(WaitUntil([&] { return w.CurrentPage() == w.PageByName(QString::fromUtf8(page)); }));
}

const QStringList kPanelPages{QStringLiteral("formZones"), QStringLiteral("formPartitions"), QStringLiteral("formACPs"),
                              QStringLiteral("formCodes")};

// The installer's panel with its partitions disarmed: a page loaded from current.ini at start shows
// every partition that is neither a fire nor a 24-hour one disarmed, whatever the panel had, so a
// round trip over a restart holds for a panel whose partitions are so.
void CustomDisarmedPanel(PanelState& s, const std::string& version, bool oneExitPartition) {
    CustomPanel(s, version, oneExitPartition);
    for (std::string& partition : s.partitions)
        if (partition[5] == '0' && partition[6] == '0') partition[0] = '0';
}

// Every setting of the panel but its object number, which the general page shares with the
// module's.
std::vector<std::string> ChangedBesidesObjectNumber(PanelState before, PanelState after) {
    after.objectNumber = before.objectNumber;
    return Changed(before, after);
}

// --- the pages a module's read-all does not read ------------------------------------------------

class ModuleReadBetween : public ::testing::TestWithParam<bool> {};

// The installer reads a panel behind the module, then the module itself, then writes the panel
// again (with or without a restart of the program in between): the module's read-all cleared the
// panel pages and read none of them, so they show, keep and write what they showed.
TEST_P(ModuleReadBetween, LeavesThePanelPagesAsTheyWere) {
    const bool restart = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::PanelBehindModule);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomDisarmedPanel(s, "VER Torvix 001.002", false); });
    rig.Emulator().UpdateModule(CustomModule);
    TformMain& w = rig.Window();
    rig.Connect(3);
    const PanelState before = rig.Emulator().Panel();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    const QHash<QString, QVariant> panelPages = Shown(w, kPanelPages);
    rig.Disconnect();

    rig.Connect(1);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    ASSERT_TRUE(LogHolds(rig, "Чтение завершено. Не прочитано значений: 0")) << rig.LogLines().join(u'\n').toStdString();
    // The panel pages show what they showed: the zones in their partitions, the partitions'
    // flags and exit delays, the codes' partitions, the loop nominals.
    ExpectSameShown(panelPages, Shown(w, kPanelPages));
    rig.Disconnect();

    if (restart) rig.Restart();
    rig.Connect(3);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    EXPECT_EQ(ChangedBesidesObjectNumber(before, rig.Emulator().Panel()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Restart, ModuleReadBetween, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Restarted" : "SameRun"; });

// --- the values an older firmware does not have --------------------------------------------------

class OlderPanelReadBetween : public ::testing::TestWithParam<bool> {};

// A 1.2 panel is read, then a 0.26 panel on the same line, which has no loop nominals (and fewer
// general settings); the 1.2 panel written again keeps all of them, also after a restart.
TEST_P(OlderPanelReadBetween, LeavesTheNewerPanelAsItWas) {
    const bool restart = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomDisarmedPanel(s, "VER Torvix 001.002", true); });
    TformMain& w = rig.Window();
    const PanelState newer = rig.Emulator().Panel();
    rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    TformIncl* loops = w.PageByName(QStringLiteral("formACPs"));
    QStringList nominals;
    for (int n = 1; n <= 3; ++n)
        for (int r = 1; r <= 3; ++r) nominals << Ctl<QLineEdit>(loops, QStringLiteral("etNomZone%1%2").arg(r).arg(n))->text();
    rig.Disconnect();

    rig.Emulator().UpdatePanel([](PanelState& s) { CustomDisarmedPanel(s, "VER Torvix 000.026", true); });
    rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    // The nominals the older panel does not have show what the newer one gave.
    for (int n = 1; n <= 3; ++n)
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(Ctl<QLineEdit>(loops, QStringLiteral("etNomZone%1%2").arg(r).arg(n))->text(), nominals[3 * (n - 1) + r - 1]);
    rig.Disconnect();

    if (restart) rig.Restart();
    rig.Emulator().SetPanel(newer);
    rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    EXPECT_EQ(Changed(newer, rig.Emulator().Panel()), std::vector<std::string>{});
    EXPECT_EQ(rig.Emulator().Panel().loopResistors, "0A141E05100F2814C8FF");
}

INSTANTIATE_TEST_SUITE_P(Restart, OlderPanelReadBetween, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Restarted" : "SameRun"; });

// --- what the zones' clearing does to other pages -------------------------------------------------

struct TZonesReadCase {
    std::string name;
    // Runs the read of the zones page (shown, connected, pages read from the panel before) that
    // does not get the zones back.
    std::function<void(TMainWindowRig&)> read;
};
void PrintTo(const TZonesReadCase& c, std::ostream* os) { *os << c.name; }

class ZonesReadNotGettingThemBack : public ::testing::TestWithParam<TZonesReadCase> {};

// Clearing the zones moves every loop to partition 1, and the rules then take partitions 2 to 6
// off the EXIT button and out of the codes. A read of the zones page that does not get them back
// leaves those boxes as they were: after a restart, write-all leaves the EXIT button, the codes'
// partitions and the code count as the panel has them.
TEST_P(ZonesReadNotGettingThemBack, LeavesTheOtherPagesAsTheyWere) {
    const TZonesReadCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomDisarmedPanel(s, "VER Torvix 001.002", true); });
    TformMain& w = rig.Window();
    rig.Connect(2);
    const PanelState before = rig.Emulator().Panel();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    ShowPage(w, "Параметры шлейфов", "formZones");

    c.read(rig);
    ASSERT_TRUE(WaitUntil([&] { return w.OutArray()->PendingCount() == 0; }));
    rig.Emulator().ClearFaults();
    TformIncl* partitions = w.PageByName(QStringLiteral("formPartitions"));
    TformIncl* codes = w.PageByName(QStringLiteral("formCodes"));
    EXPECT_TRUE(Ctl<QCheckBox>(partitions, QStringLiteral("CheckBox3"))->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>(codes, QStringLiteral("cbRazd22"))->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>(codes, QStringLiteral("cbRazd36"))->isChecked());

    rig.Restart();
    rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    EXPECT_EQ(Changed(before, rig.Emulator().Panel()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZonesReadNotGettingThemBack,
    ::testing::Values(
        // The read waits behind a lamp test the panel never answers, and the user disconnects.
        TZonesReadCase{"NeverRuns",
                       [](TMainWindowRig& rig) {
                           TformMain& w = rig.Window();
                           rig.Emulator().SetSilentFor("T", 5);
                           Ctl<QPushButton>(w.PageByName(QStringLiteral("formCommon")), QStringLiteral("btLamptest"))->click();
                           ASSERT_TRUE(WaitForCommand(rig.Emulator(), "T"));
                           w.tbtnReadClick();
                           rig.Disconnect();
                       }},
        // The line goes at the read's first command.
        TZonesReadCase{"CutAtItsFirstCommand",
                       [](TMainWindowRig& rig) {
                           rig.Emulator().SetSilentFrom("p");
                           ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread()->Idle(); }));
                           rig.Emulator().ClearLog();
                           rig.Window().tbtnReadClick();
                           ASSERT_TRUE(WaitForCommand(rig.Emulator(), "p"));
                           rig.Disconnect();
                       }},
        // The panel refuses the zones.
        TZonesReadCase{"ZonesRefused",
                       [](TMainWindowRig& rig) {
                           rig.Emulator().SetReply("z", "+0001:ERR\r\n");
                           ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadClick, 90s));
                           rig.Disconnect();
                       }},
        // The panel refuses the code count.
        TZonesReadCase{"CodeCountRefused",
                       [](TMainWindowRig& rig) {
                           rig.Emulator().SetReply("k", "+0001:ERR\r\n");
                           ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadClick, 90s));
                           rig.Disconnect();
                       }}),
    CaseName<TZonesReadCase>);

// --- a network row the module did not give --------------------------------------------------------

struct TRowCase {
    std::string name;
    std::function<void(DeviceEmulator&)> fault;
};
void PrintTo(const TRowCase& c, std::ostream* os) { *os << c.name; }

class NetworkRowNotRead : public ::testing::TestWithParam<TRowCase> {};

// A module of six network numbers read once, then again with its second entry refused or never
// answered: the row keeps what it showed, on the page and in current.ini, and the next session's
// write-all leaves the module's entry as it is.
TEST_P(NetworkRowNotRead, KeepsWhatItShowed) {
    const TRowCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    rig.Emulator().UpdateModule([](ModuleState& s) {
        CustomModule(s);
        s.networkCount = 6;
        const int numbers[] = {0x0001, 0x2289, 0x0B2C, 0x0C3D, 0x1F00, 0x00FE};
        for (size_t i = 0; i < std::size(numbers); ++i) s.networkNumbers[i] = numbers[i];
    });
    TformMain& w = rig.Window();
    rig.Connect(1);
    const ModuleState before = rig.Emulator().Module();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));

    c.fault(rig.Emulator());
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    rig.Emulator().ClearFaults();
    EXPECT_TRUE(LogHolds(rig, "Не прочитано (страница «Настройки Торвикс»): № в сети в строке 2"));
    auto* grid = Ctl<QTableWidget>(w.PageByName(QStringLiteral("formKbds")), QStringLiteral("SG"));
    EXPECT_EQ(grid->item(2, 1)->text(), "2289");
    EXPECT_EQ(grid->item(3, 1)->text(), "0B2C");
    EXPECT_EQ(grid->item(7, 1)->text(), "0000");
    rig.Disconnect();
    ASSERT_TRUE(w.SavePagesToCurrentIni());
    EXPECT_EQ(TIniFile(rig.Folder() + QStringLiteral("current.ini")).ReadString(QStringLiteral("KBDNUMS"), QStringLiteral("2"), {}),
              "2289");

    rig.Restart();
    rig.Connect(1);
    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    EXPECT_EQ(ChangedSettings(before, rig.Emulator().Module()), std::vector<std::string>{});
    const auto commands = rig.Emulator().Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "K01=0000"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkRowNotRead,
    ::testing::Values(TRowCase{"Refused", [](DeviceEmulator& e) { e.SetReply("K01", "+000A:ERR\r\n"); }},
                      TRowCase{"NeverAnswered", [](DeviceEmulator& e) { e.SetSilentFor("K01", 3); }}),
    CaseName<TRowCase>);

// --- the zones page's display fields after a put-back --------------------------------------------

// The type of a loop as the zones page names it, from its entry delay, the exit delay of its
// partition and whether that partition is a fire one.
QString LoopType(const QString& entryDelay, const QString& exitDelay, bool fire) {
    const bool entry = entryDelay != QLatin1String("000");
    const bool exit = exitDelay != QLatin1String("000");
    if (fire) return QStringLiteral("пожарный");
    if (entry && exit) return QStringLiteral("вход/выход");
    if (entry) return QStringLiteral("входной");
    if (exit) return QStringLiteral("выходной");
    return QStringLiteral("мгновенный");
}

// A read-all of a 1.2 panel cut between the zones and the partitions: the partitions get back what
// they showed, and the zones' types and exit-delay copies follow those partitions, on the screen
// and in current.ini.
TEST(ZoneDisplaysAfterAPutBack, AgreeWithThePartitionsShown) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) {
        CustomPanel(s, "VER Torvix 001.002", false);
        // Zones 3 and 6 in partition 5, with an entry delay of 20 s.
        s.zones[2] = "00513014";
        s.zones[5] = "01513014";
    });
    TformMain& w = rig.Window();
    ShowAnotherDevice(w);
    // Partition 5 of the other device has an exit delay.
    Set<QLineEdit>(w, "formPartitions", "meIN5", [](QLineEdit* e) { e->setText(QStringLiteral("045")); });
    rig.Connect(2);

    rig.Emulator().SetSilentFrom("p");
    ASSERT_TRUE(WaitUntil([&] { return w.MainThread()->Idle(); }));
    w.tbtnReadAllClick();
    ASSERT_TRUE(WaitForCommand(rig.Emulator(), "p"));
    rig.Disconnect();
    rig.Emulator().ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return w.OutArray()->PendingCount() == 0; }));

    TformIncl* zones = w.PageByName(QStringLiteral("formZones"));
    TformIncl* partitions = w.PageByName(QStringLiteral("formPartitions"));
    EXPECT_EQ(Ctl<QLineEdit>(partitions, QStringLiteral("meIN5"))->text(), "045");
    EXPECT_EQ(Ctl<QLineEdit>(zones, QStringLiteral("etType3"))->text(), "вход/выход");
    ASSERT_TRUE(w.SavePagesToCurrentIni());
    TIniFile ini(rig.Folder() + QStringLiteral("current.ini"));
    for (int loop = 1; loop <= 6; ++loop) {
        SCOPED_TRACE(loop);
        const int partition = Ctl<QComboBox>(zones, N("cbRazdNum", loop))->currentIndex() + 1;
        const QString exitDelay = Ctl<QLineEdit>(partitions, N("meIN", partition))->text();
        const QString type = LoopType(Ctl<QLineEdit>(zones, N("meTO", loop))->text(), exitDelay,
                                      Ctl<QCheckBox>(partitions, N("cbFire", partition))->isChecked());
        EXPECT_EQ(Ctl<QLineEdit>(zones, N("meIN", loop))->text(), exitDelay);
        EXPECT_EQ(Ctl<QLineEdit>(zones, N("etType", loop))->text(), type);
        EXPECT_EQ(ini.ReadString(QStringLiteral("formZones"), N("meIN", loop), {}), exitDelay);
        EXPECT_EQ(ini.ReadString(QStringLiteral("formZones"), N("etType", loop), {}), type);
    }
}

}  // namespace
