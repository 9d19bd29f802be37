// A value a read does not get gets back what its field showed, and putting it back runs none of
// the page rules: a 24-hour partition of another device put back changes neither the siren nor
// the zones the read got. A value the rules change from values not read is not the device's
// either: it is marked, gets back what it showed, and is neither written nor kept in current.ini.
// Through the real main window against the device emulator.
#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

#include "engine/NotReadMark.h"
#include "guisupport/MainWindowRig.h"
#include "ui/IniFile.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

bool Marked(QWidget* control) { return !NotReadValuesOf(control).isEmpty(); }

struct TPutBackCase {
    std::string name;
    std::string version;
    // The partition of the other device that is a 24-hour one on the pages before the read.
    int hours24;
    // Runs the read (the window connected, the pages showing the other device).
    std::function<void(TMainWindowRig&)> read;
    // Page values that must stand afterwards, on the screen and in current.ini: page/control.
    std::map<std::string, std::string> shown;
    // Controls that must carry a mark afterwards.
    std::vector<std::string> marked;
    // The write that follows: of every page, or of the page the read read.
    void (TformMain::*write)() = &TformMain::tbtnWriteAllClick;
    // Log-pane lines that must stand (without time stamps).
    std::vector<std::string> told = {};
};
void PrintTo(const TPutBackCase& c, std::ostream* os) { *os << c.name; }

class PutBack : public ::testing::TestWithParam<TPutBackCase> {};

TEST_P(PutBack, RunsNoRuleAndTheDeviceKeepsItsSettings) {
    const TPutBackCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([&](PanelState& s) {
        CustomPanel(s, c.version, false);
        s.sirenDuration = 255;  // until disarmed: a 24-hour partition would take it to 254
        // Zones 3 and 6 are in partition 5, with an entry delay of 20 s.
        s.zones[2] = "00513014";
        s.zones[5] = "01513014";
    });
    TformMain& w = rig.Window();
    ShowAnotherDevice(w);
    Set<QLineEdit>(w, "formPartitions", "etSyr", [](QLineEdit* e) { e->setText(QStringLiteral("200")); });
    Set<QCheckBox>(w, "formPartitions", N("cb24h", c.hours24).toUtf8().constData(), [](QCheckBox* b) { b->setChecked(true); });
    rig.Connect(2);
    const PanelState before = rig.Emulator().Panel();

    c.read(rig);
    ASSERT_TRUE(WaitUntil([&] { return w.OutArray()->PendingCount() == 0; }));
    EXPECT_TRUE(Ctl<QCheckBox>(w.PageByName(QStringLiteral("formPartitions")), N("cb24h", c.hours24))->isChecked());
    for (const auto& [where, text] : c.shown) {
        const QString page = QString::fromStdString(where).section(u'/', 0, 0);
        const QString control = QString::fromStdString(where).section(u'/', 1);
        EXPECT_EQ(Ctl<QLineEdit>(w.PageByName(page), control)->text().toStdString(), text) << where;
    }
    for (const std::string& where : c.marked) {
        const QString page = QString::fromStdString(where).section(u'/', 0, 0);
        const QString control = QString::fromStdString(where).section(u'/', 1);
        EXPECT_TRUE(Marked(Ctl<QWidget>(w.PageByName(page), control))) << where;
    }

    for (const std::string& line : c.told) EXPECT_TRUE(LogHolds(rig, line)) << line;

    if (!w.Connected()) rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(c.write, 90s));
    EXPECT_EQ(Changed(before, rig.Emulator().Panel()), std::vector<std::string>{});

    ASSERT_TRUE(w.SavePagesToCurrentIni());
    TIniFile ini(rig.Folder() + QStringLiteral("current.ini"));
    for (const auto& [where, text] : c.shown) {
        const QString page = QString::fromStdString(where).section(u'/', 0, 0);
        const QString control = QString::fromStdString(where).section(u'/', 1);
        EXPECT_EQ(ini.ReadString(page, control, QStringLiteral("(none)")).toStdString(), text) << where;
    }
}

const auto kReadAllRefusingPartitions = [](TMainWindowRig& rig) {
    rig.Emulator().SetReply("p", "+0001:ERR\r\n");
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    rig.Emulator().ClearReply("p");
};

INSTANTIATE_TEST_SUITE_P(
    Cases, PutBack,
    ::testing::Values(
        // The partitions are refused: the 24-hour partition 3 is put back, the siren the read got
        // stays at 255.
        TPutBackCase{"SirenWithThePartitionsRefused", "VER Torvix 000.039", 3, kReadAllRefusingPartitions,
                     {{"formPartitions/etSyr", "255"}}, {"formPartitions/cb24h3"}},
        // The read ends between the zones and the partitions: the 24-hour partition 5 is put back,
        // and zones 3 and 6 of partition 5 keep the entry delays the read got.
        TPutBackCase{"ZonesWithTheReadCutBeforeThePartitions", "VER Torvix 001.002", 5,
                     [](TMainWindowRig& rig) {
                         rig.Emulator().SetSilentFor("p", 3);
                         ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread()->Idle(); }));
                         rig.Window().tbtnReadAllClick();
                         ASSERT_TRUE(WaitForCommand(rig.Emulator(), "p"));
                         rig.Disconnect();
                         rig.Emulator().ClearFaults();
                     },
                     {{"formZones/meTO3", "020"}, {"formZones/meTO6", "020"}},
                     {"formPartitions/cb24h5"}},
        // A read of the zones page with the partitions refused: the rules over the other device's
        // 24-hour partition 5 would clear the entry delays of zones 3 and 6 the read got, and take
        // the siren the read got to 254, and take partition 5 off the EXIT button. Those keep the
        // panel's values, marked as not read.
        TPutBackCase{"ZonesRuledByPartitionsNotRead", "VER Torvix 000.039", 5,
                     [](TMainWindowRig& rig) {
                         TformMain& w = rig.Window();
                         Set<QLineEdit>(w, "formZones", "meTO3", [](QLineEdit* e) { e->setText(QStringLiteral("045")); });
                         Set<QLineEdit>(w, "formZones", "meTO6", [](QLineEdit* e) { e->setText(QStringLiteral("050")); });
                         auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
                         tree->setCurrentItem(tree->findItems(QStringLiteral("Параметры шлейфов"), Qt::MatchExactly).front());
                         ASSERT_TRUE(WaitUntil([&] { return w.CurrentPage() == w.PageByName(QStringLiteral("formZones")); }));
                         rig.Emulator().SetReply("p", "+0001:ERR\r\n");
                         ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadClick, 90s));
                         rig.Emulator().ClearReply("p");
                     },
                     {{"formZones/meTO3", "020"}, {"formZones/meTO6", "020"}, {"formPartitions/etSyr", "255"}},
                     {"formZones/meTO3", "formZones/meTO6", "formPartitions/etSyr", "formPartitions/cb24h5"},
                     &TformMain::tbtnWriteClick,
                     {"Не прочитано (страница «Параметры шлейфов»): параметры зон — зависит от значения, которое не "
                      "прочитано: параметры разделов",
                      "Не прочитано (страница «Настройки разделов»): длительность сирены — зависит от значения, которое "
                      "не прочитано: параметры разделов",
                      "Не прочитано (страница «Настройки разделов»): разделы, назначенные на кнопку \"EXIT\" — зависит от "
                      "значения, которое не прочитано: параметры разделов",
                      "Чтение завершено. Не прочитано значений: 4"}}),
    CaseName<TPutBackCase>);

}  // namespace
