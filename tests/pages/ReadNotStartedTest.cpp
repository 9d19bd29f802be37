// A read the user asks for while the worker is still busy with a live-level query the device
// never answers: the page commands are busy from the click on, and a lamp test clicked meanwhile
// runs after the read, so nothing else runs in its place; a read that does not run after all (a
// disconnect) gives every field it cleared back what it showed and marks what it did not read. The device keeps its
// settings whatever comes next. Through the real main window against the device emulator.
#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

#include "engine/NotReadMark.h"
#include "guisupport/MainWindowRig.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

// What the user does 150 ms after pressing "Прочитать все", and what becomes of the read.
struct TSecondClick {
    std::string name;
    std::function<void(TMainWindowRig&)> act;
    bool disconnects = false;  // the connection ends; write-all follows a new one
    bool readRuns = true;      // the read runs once the poll has failed
    std::string thenSent = {};  // a command the device gets after the read
};
void PrintTo(const TSecondClick& c, std::ostream* os) { *os << c.name; }

class ReadAskedWhileThePollWaits : public ::testing::TestWithParam<TSecondClick> {};

TEST_P(ReadAskedWhileThePollWaits, LeavesTheDeviceAsItWas) {
    const TSecondClick& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomPanel(s, "VER Torvix 000.039", false); });
    TformMain& w = rig.Window();
    ShowAnotherDevice(w);
    rig.Connect(2);
    const PanelState before = rig.Emulator().Panel();

    // The loop page is shown and its live levels are polled; the device never answers the poll.
    TformIncl* loops = w.PageByName(QStringLiteral("formACPs"));
    auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
    tree->setCurrentItem(tree->findItems(QStringLiteral("Шлейфы"), Qt::MatchExactly).front());
    ASSERT_TRUE(WaitUntil([&] { return w.CurrentPage() == loops; }));
    rig.Emulator().SetSilentFor("a", 1000);
    ASSERT_TRUE(WaitForCommand(rig.Emulator(), "a"));

    rig.Action("tbtnReadAll")->trigger();
    // The read is busy from the click: no other page command can be given meanwhile.
    for (const char* name : {"tbtnRead", "tbtnWrite", "tbtnReadAll", "tbtnWriteAll", "tbtnDefault", "tbtnDefaultAll"})
        EXPECT_FALSE(rig.Action(name)->isEnabled()) << name;
    WaitUntil([] { return false; }, std::chrono::milliseconds(150));
    c.act(rig);
    if (!c.disconnects) {
        ASSERT_TRUE(WaitUntil([&] { return w.MainThread()->Command.load() == wcIdle && w.OutArray()->PendingCount() == 0; }, 60s));
    }
    ASSERT_TRUE(WaitUntil([&] { return w.OutArray()->PendingCount() == 0; }));

    if (c.readRuns) {
        EXPECT_TRUE(LogHolds(rig, "Чтение завершено. Не прочитано значений: 0")) << rig.LogLines().join(u'\n').toStdString();
        if (!c.thenSent.empty()) {
            const auto commands = rig.Emulator().Commands();
            const auto read = std::find(commands.rbegin(), commands.rend(), "kB");
            const auto then = std::find(commands.rbegin(), commands.rend(), c.thenSent);
            ASSERT_NE(read, commands.rend());
            ASSERT_NE(then, commands.rend()) << c.thenSent;
            EXPECT_LT(then - commands.rbegin(), read - commands.rbegin()) << c.thenSent;
        }
    } else {
        // The read that did not run says so, naming and counting every value it cleared, and
        // gives each field back what it showed, marked.
        const QStringList named = NamedNotRead(rig);
        EXPECT_EQ(CountIn(rig, QStringLiteral("Чтение прервано. Не прочитано значений:")), named.size())
            << rig.LogLines().join(u'\n').toStdString();
        for (const char* value : {"Общие: скорость обмена", "Настройки разделов: параметры разделов", "Коды: коды постановки/снятия"})
            EXPECT_TRUE(named.contains(QString::fromUtf8(value))) << value;
        TformIncl* common = w.PageByName(QStringLiteral("formCommon"));
        EXPECT_EQ(Ctl<QLineEdit>(common, QStringLiteral("etObjN"))->text(), "0001");
        EXPECT_EQ(Ctl<QLineEdit>(common, QStringLiteral("meMasterKey"))->text(), "9563");
        EXPECT_FALSE(NotReadValuesOf(Ctl<QLineEdit>(common, QStringLiteral("meMasterKey"))).isEmpty());
        TformIncl* codes = w.PageByName(QStringLiteral("formCodes"));
        EXPECT_EQ(Ctl<QLineEdit>(codes, QStringLiteral("etCode1"))->text(), "7777");
        EXPECT_TRUE(Ctl<QCheckBox>(codes, QStringLiteral("cbRazd11"))->isChecked());
    }
    if (c.disconnects) {
        rig.Emulator().ClearFaults();
        rig.Connect(2);
    }
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    EXPECT_EQ(Changed(before, rig.Emulator().Panel()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    SecondClick, ReadAskedWhileThePollWaits,
    ::testing::Values(TSecondClick{"WriteAll", [](TMainWindowRig& r) { r.Action("tbtnWriteAll")->trigger(); }},
                      TSecondClick{"ReadPage", [](TMainWindowRig& r) { r.Action("tbtnRead")->trigger(); }},
                      // The lamp test takes no waiting page command's place: it runs after the read.
                      TSecondClick{"LampTest",
                                   [](TMainWindowRig& r) {
                                       TformIncl* common = r.Window().PageByName(QStringLiteral("formCommon"));
                                       Ctl<QPushButton>(common, QStringLiteral("btLamptest"))->click();
                                   },
                                   false, true, "T"},
                      TSecondClick{"Disconnect", [](TMainWindowRig& r) { r.Disconnect(); }, true, false}),
    CaseName<TSecondClick>);

}  // namespace
