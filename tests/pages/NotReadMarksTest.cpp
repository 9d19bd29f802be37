// What a read could not get is marked on its page and left out of every write until the user,
// a settings file, the defaults or a later read sets it; what a read got, and what the page
// rules make of it, is shown as read. A write command the device does not take is named in the
// log pane, and every write ends with the number of values not written. Through the real main
// window against the device emulator.
#include "PanelPagesDriver.h"

#include "engine/NotReadMark.h"
#include "guisupport/MainWindowRig.h"
#include "ui/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace panelpages;

namespace {

bool LogHolds(TMainWindowRig& rig, const QString& line) {
    for (const QString& l : rig.LogLines())
        if (l.endsWith(line)) return true;
    return false;
}

bool Marked(QWidget* control) { return !NotReadValuesOf(control).isEmpty(); }

// The zones page reads the partitions too, without the partitions page being cleared: a limit
// read there unchecks "no limit", and the write gives the panel its limit back.
TEST(ReadShowsTheDevice, EventLimitUnchecksNoLimitAlsoFromTheZonesPage) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.Emu().UpdatePanel([](PanelState& s) { s.eventLimit = 30; });
    d.PBox("cbWithoutLimit")->setChecked(true);
    d.ShowZones();
    d.Run(&TformMain::tbtnReadClick);
    EXPECT_FALSE(d.PBox("cbWithoutLimit")->isChecked());
    EXPECT_EQ(d.PEdit("meCA")->text(), "030");

    d.Run(&TformMain::tbtnWriteAllClick);
    EXPECT_EQ(d.CountOf("CA=00"), 0);
    EXPECT_EQ(d.Emu().Panel().eventLimit, 30);
}

// After a read with nothing refused the zones page shows what the rules derive from the
// partitions just read: each loop's exit delay is its partition's, not what it showed before.
TEST(ReadShowsTheDevice, ZoneExitDelaysFollowThePartitionsRead) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.Emu().UpdatePanel([](PanelState& s) {
        s.partitions = {"110000014", "110000028", "11000003C", "110000001", "110000001", "110000001"};
        s.zones = {"01113000", "01213000", "01313000", "01113000", "01213000", "01313000"};
    });
    // Each read shows on the zones page the exit delays of the partitions it read.
    auto expectExitDelays = [&](const std::vector<QString>& expected) {
        d.Run(&TformMain::tbtnReadAllClick);
        for (int loop = 1; loop <= 6; ++loop) {
            SCOPED_TRACE(loop);
            EXPECT_EQ(d.ZEdit("meIN", loop)->text(), expected[static_cast<std::size_t>(loop - 1)]);
        }
    };
    expectExitDelays({"020", "040", "060", "020", "040", "060"});
    // Another panel with other delays: the zones page follows it too.
    d.Emu().UpdatePanel([](PanelState& s) {
        s.partitions = {"110000005", "11000000A", "11000000F", "110000001", "110000001", "110000001"};
    });
    expectExitDelays({"005", "010", "015", "005", "010", "015"});
}

// A refused programming code: the field keeps what it showed, marked, and no write sends it,
// until the user types a code, a settings file or the defaults set it, or a read gets it.
TEST(NotReadMark, GoesWithTheUsersValueAFileTheDefaultsOrALaterRead) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.Emu().UpdatePanel([](PanelState& s) { s.programmingCode = "1234"; });
    TformIncl* codes = d.Window().PageByName(QStringLiteral("formCodes"));
    QLineEdit* code = Ctl<QLineEdit>(codes, QStringLiteral("meMCode"));
    code->setText(QStringLiteral("9563"));

    // The panel refuses the code: the field keeps what it showed, marked.
    auto readRefused = [&] {
        const QString shown = code->text();
        d.Emu().SetReply("kB", "+0001:ERR\r\n");
        d.Run(&TformMain::tbtnReadAllClick);
        d.Emu().ClearReply("kB");
        ASSERT_EQ(code->text(), shown);
        ASSERT_TRUE(Marked(code));
    };
    readRefused();
    EXPECT_FALSE(Marked(Ctl<QLineEdit>(codes, QStringLiteral("etCode1"))));
    d.Run(&TformMain::tbtnWriteAllClick);
    EXPECT_TRUE(d.CommandsStarting("kB=").empty());
    EXPECT_EQ(d.Emu().Panel().programmingCode, "1234");
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Не записано (страница «Коды»): код для программирования — значение не прочитано")));
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Запись завершена. Не записано значений: 1")));

    // The user types a code: it is the user's and goes out.
    code->selectAll();
    for (const QChar digit : QStringLiteral("5555")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QString(digit));
        QApplication::sendEvent(code, &press);
    }
    ASSERT_EQ(code->text(), "5555");
    EXPECT_FALSE(Marked(code));
    d.Run(&TformMain::tbtnWriteAllClick);
    EXPECT_EQ(d.CountOf("kB=5555000"), 1);

    // A settings file and the defaults take the mark away too.
    readRefused();
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/settings.ini");
    ASSERT_TRUE(d.Window().SaveSettingsFile(file));
    d.Window().LoadSettingsFile(file);
    EXPECT_FALSE(Marked(code));
    readRefused();
    d.Window().N2Click();
    EXPECT_FALSE(Marked(code));

    // A later read that gets the code takes the mark away and shows the device's code.
    readRefused();
    d.Run(&TformMain::tbtnReadAllClick);
    EXPECT_FALSE(Marked(code));
    EXPECT_EQ(code->text(), "5555");
}

// A settings file whose value for the refused code the field cannot hold leaves the field as it
// was: it stays marked, and the write still leaves the code out. The other values of the page
// are the file's.
TEST(NotReadMark, StaysWhereAFileValueIsRefused) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.Emu().UpdatePanel([](PanelState& s) { s.programmingCode = "1234"; });
    TformIncl* codes = d.Window().PageByName(QStringLiteral("formCodes"));
    QLineEdit* code = Ctl<QLineEdit>(codes, QStringLiteral("meMCode"));
    d.Emu().SetReply("kB", "+0001:ERR\r\n");
    d.Run(&TformMain::tbtnReadAllClick);
    d.Emu().ClearReply("kB");
    ASSERT_TRUE(Marked(code));

    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/settings.ini");
    ASSERT_TRUE(d.Window().SaveSettingsFile(file));
    {
        TIniFile ini(file);
        ini.WriteString(QStringLiteral("formCodes"), QStringLiteral("meMCode"), QStringLiteral("12x4"));
        ini.WriteString(QStringLiteral("formCodes"), QStringLiteral("etCode2"), QStringLiteral("4444"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QString shown = code->text();
    d.Window().LoadSettingsFile(file);
    EXPECT_EQ(code->text(), shown);
    EXPECT_TRUE(Marked(code));
    EXPECT_EQ(Ctl<QLineEdit>(codes, QStringLiteral("etCode2"))->text(), "4444");
    d.Run(&TformMain::tbtnWriteAllClick);
    EXPECT_TRUE(d.CommandsStarting("kB=").empty());
    EXPECT_EQ(d.Emu().Panel().programmingCode, "1234");
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Не записано (страница «Коды»): код для программирования — значение не прочитано")));
}

// A write the device does not take is told: a refusal and a command left unanswered each name
// their command, and the write ends with their number.
TEST(RefusedWrite, EachCommandNotTakenIsNamedAndCounted) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.Emu().UpdatePanel([](PanelState& s) { s.restartEvent = true; });
    d.Run(&TformMain::tbtnReadAllClick);
    d.Emu().SetReply("r=1", "+0001:ERR\r\n");
    d.Emu().SetSilentFor("yt=0", 3);
    d.Run(&TformMain::tbtnWriteAllClick);
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Не записано (страница «Общие»): команда «r=1» — устройство не приняло")));
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Не записано (страница «Общие»): команда «yt=0» — устройство не ответило")));
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Запись завершена. Не записано значений: 2")));
}

// A refused object number keeps the number: the rest of the page is not sent to an address no
// device answers, the write says why, and the panel still answers at its number afterwards.
TEST(RefusedWrite, ObjectNumberRefusedEndsThePageWrite) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.Emu().SetReply("o=0002", "+0001:ERR\r\n");
    d.Window().ShowPage(d.Window().PageByName(QStringLiteral("formCommon")));
    Ctl<QLineEdit>(d.Window().PageByName(QStringLiteral("formCommon")), QStringLiteral("etObjN"))->setText(QStringLiteral("0002"));
    d.Run(&TformMain::tbtnWriteClick);
    EXPECT_EQ(d.CountOf("o=0002"), 3);
    EXPECT_TRUE(d.CommandsStarting("b=").empty());
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Запись страницы «Общие» прервана: устройство не приняло № объекта 0002")));
    // The object number and the eight values after it on the page were not written.
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Не записано (страница «Общие»): скорость обмена — запись остановлена раньше")));
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Запись прервана. Не записано значений: 9")));

    // The panel still answers at 0001: a read of the page gets its values.
    d.Run(&TformMain::tbtnReadClick);
    EXPECT_TRUE(LogHolds(d.Rig(), QStringLiteral("Чтение завершено. Не прочитано значений: 0")));
    EXPECT_EQ(d.Emu().Panel().objectNumber, 1);
}

}  // namespace
