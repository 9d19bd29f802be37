// A command runs whole, from its click to its end: a read-all or write-all enables no page command
// between its pages; a read's end gives back only what its own clearing changed, also when
// another read was clicked while it ran; a lamp test clicked behind a waiting page command runs
// once after it. Through the real main window against the device emulator.
#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

#include "guisupport/MainWindowRig.h"

#include <QAction>
#include <QHash>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

const char* const kPageCommands[] = {"tbtnRead", "tbtnWrite", "tbtnReadAll", "tbtnWriteAll", "tbtnDefault", "tbtnDefaultAll"};

// --- busy from the click to the end of the last page ---------------------------------------------

struct TBatchCase {
    std::string name;
    DeviceEmulator::Kind kind;
    int linkType;
};
void PrintTo(const TBatchCase& c, std::ostream* os) { *os << c.name; }

class BatchBusy : public ::testing::TestWithParam<TBatchCase> {};

// Every time a page command becomes enabled during a read-all and a write-all, the command's end
// line already stands in the log pane: nothing is enabled between its pages.
TEST_P(BatchBusy, EnablesNoPageCommandBeforeItsEnd) {
    const TBatchCase& c = GetParam();
    TMainWindowRig rig(c.kind);
    PlantCustomDevice(rig);
    rig.Connect(c.linkType);

    for (const auto& [command, endLine] : {std::pair{&TformMain::tbtnReadAllClick, "Чтение завершено. Не прочитано значений: "},
                                           std::pair{&TformMain::tbtnWriteAllClick, "Запись завершена. Не записано значений: "}}) {
        const QString end = QString::fromUtf8(endLine);
        const auto ends = [&] {
            const QStringList lines = rig.LogLines();
            return std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(end); });
        };
        const auto endsBefore = ends();
        QStringList enabledEarly;
        int enabled = 0;
        std::vector<std::unique_ptr<QObject>> watchers;
        for (const char* name : kPageCommands) {
            QAction* action = rig.Action(name);
            auto watcher = std::make_unique<QObject>();
            QObject::connect(action, &QAction::changed, watcher.get(), [&, action, name] {
                if (!action->isEnabled()) return;
                ++enabled;
                if (ends() == endsBefore) enabledEarly << QString::fromUtf8(name);
            });
            watchers.push_back(std::move(watcher));
        }
        ASSERT_TRUE(rig.RunPageCommand(command, 90s));
        EXPECT_EQ(ends(), endsBefore + 1) << rig.LogLines().join(u'\n').toStdString();
        EXPECT_TRUE(enabledEarly.isEmpty()) << enabledEarly.join(u' ').toStdString();
        // Each page command was enabled once, at the end.
        EXPECT_EQ(enabled, static_cast<int>(std::size(kPageCommands)));
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, BatchBusy,
                         ::testing::Values(TBatchCase{"Panel", DeviceEmulator::Kind::Panel, 2},
                                           TBatchCase{"Module", DeviceEmulator::Kind::Module, 1}),
                         CaseName<TBatchCase>);

// --- each read gives back its own clearing --------------------------------------------------------

// A panel behind the module is read; then the module's read-all, with a page read given while it
// runs (between its pages, where no click can come from the window any more). The module's read
// clears the panel pages and reads none of them: its end gives them back, whatever the page read
// remembered; after a restart, write-all leaves the panel as it was.
TEST(OverlappingReads, EachGivesBackItsOwnClearing) {
    TMainWindowRig rig(DeviceEmulator::Kind::PanelBehindModule);
    rig.Emulator().UpdatePanel([](PanelState& s) {
        CustomPanel(s, "VER Torvix 001.002", false);
        // A restart shows every partition that is neither fire nor 24-hour disarmed.
        for (std::string& partition : s.partitions)
            if (partition[5] == '0' && partition[6] == '0') partition[0] = '0';
    });
    rig.Emulator().UpdateModule(CustomModule);
    TformMain& w = rig.Window();
    rig.Connect(3);
    PanelState before = rig.Emulator().Panel();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    const QStringList panelPages{QStringLiteral("formZones"), QStringLiteral("formPartitions"), QStringLiteral("formACPs"),
                                 QStringLiteral("formCodes")};
    const QHash<QString, QVariant> shown = Shown(w, panelPages);
    rig.Disconnect();

    rig.Connect(1);
    TformIncl* kbds = w.PageByName(QStringLiteral("formKbds"));
    kbds->hide();
    int pageReads = 0;
    // The network page is shown: the walk has left the general page for the next one.
    WhenTrue([&] { return !kbds->isHidden(); }, [&] {
        w.tbtnReadClick();
        ++pageReads;
    }, 90s);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    ASSERT_TRUE(WaitUntil([&] { return w.MainThread()->Command.load() == wcIdle && w.OutArray()->PendingCount() == 0; }, 60s));
    ASSERT_EQ(pageReads, 1);
    EXPECT_EQ(CountIn(rig, QStringLiteral("Чтение завершено. Не прочитано значений:")), 0);
    ExpectSameShown(shown, Shown(w, panelPages));
    rig.Disconnect();

    rig.Restart();
    rig.Connect(3);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    PanelState written = rig.Emulator().Panel();
    // The general page is shared with the module: its object number is the module's.
    written.objectNumber = before.objectNumber;
    EXPECT_EQ(Changed(before, written), std::vector<std::string>{});
}

// --- a lamp test behind a waiting command ---------------------------------------------------------

// The panel never answers the lamp test. Lamp test; "Прочитать все" 100 ms later, while the lamp
// test waits for its answer; the lamp test again 100 ms later, and once more, while the read-all
// waits behind it. The read-all runs whole, then a lamp test for each of those clicks.
TEST(LampTestBehindAWaitingRead, RunsAfterIt) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    PlantCustomDevice(rig);
    TformMain& w = rig.Window();
    rig.Connect(2);
    rig.Emulator().SetSilentFor("T", 1000);
    rig.Emulator().ClearLog();
    auto* lamp = Ctl<QPushButton>(w.PageByName(QStringLiteral("formCommon")), QStringLiteral("btLamptest"));

    lamp->click();
    ASSERT_TRUE(WaitForCommand(rig.Emulator(), "T"));
    WaitUntil([] { return false; }, 100ms);
    rig.Action("tbtnReadAll")->trigger();
    WaitUntil([] { return false; }, 100ms);
    lamp->click();
    lamp->click();
    ASSERT_TRUE(WaitUntil([&] {
        const auto commands = rig.Emulator().Commands();
        return std::count(commands.begin(), commands.end(), "T") >= 3 && w.MainThread()->Idle() &&
               w.OutArray()->PendingCount() == 0;
    }, 90s));

    EXPECT_TRUE(LogHolds(rig, "Чтение завершено. Не прочитано значений: 0")) << rig.LogLines().join(u'\n').toStdString();
    const auto commands = rig.Emulator().Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "T"), 3);
    // One lamp test before the read-all's commands, the others after them.
    const auto firstLamp = std::find(commands.begin(), commands.end(), "T");
    const auto lastLamp = std::find(commands.rbegin(), commands.rend(), "T");
    const auto firstRead = std::find_if(commands.begin(), commands.end(), [](const std::string& c) { return c != "T"; });
    const auto lastRead = std::find_if(commands.rbegin(), commands.rend(), [](const std::string& c) { return c != "T"; });
    ASSERT_NE(firstRead, commands.end());
    EXPECT_LT(firstLamp, firstRead);
    EXPECT_LT(lastLamp, lastRead);
}

}  // namespace
