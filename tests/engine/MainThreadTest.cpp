#include "StandInHost.h"
#include "TimeOfDayShift.h"

#include "engine/Controller.h"
#include "engine/FirmwareVersion.h"
#include "engine/MainThread.h"
#include "link/MsClock.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using Kind = DeviceEmulator::Kind;

const QStringList kPanelLayoutCalls{"SetPageTree(panel)", "HidePage(formKbds)", "HidePage(FormHistory)",
                                    "SelectFirstTreeNode"};
// The busy state's controls in their queued order: tree and tool buttons, menus, history buttons.
const QStringList kBusyTargets{"tv1",         "tbtnDisconnect", "tbtnRead",       "tbtnWrite",     "tbtnReadAll",
                               "tbtnWriteAll", "tbtnDefault",   "tbtnDefaultAll", "mnuFile",       "mnuConnections",
                               "mnuProperties", "mnuHelp",      "mnuUpdate",      "N4",            "btnBackward",
                               "Button2",      "btnClear"};

// A panel (or another device) on a pseudo-terminal, with the controller and its worker thread.
class WorkerRig {
public:
    explicit WorkerRig(Kind kind = Kind::Panel)
        : line(host, kind, "1234"), controller(line.Worker.get(), 1, &host), thread(&controller, &host) {
        controller.LinkDevice = true;
        controller.MasterKey = "1234";
    }

    // Starts the worker and serves its calls until it is idle after the connect.
    void StartConnected() {
        thread.Start();
        ASSERT_TRUE(host.Serve([&] { return thread.Idle(); }, 10s));
        collect();
    }
    // Moves what the queue holds into `queued`.
    void collect() {
        for (QueuedElement& e : host.Drain()) queued.push_back(std::move(e));
    }
    bool serveCollecting(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        return host.Serve(
            [&] {
                collect();
                return done();
            },
            timeout);
    }
    std::vector<QString> shownPages() const {
        std::vector<QString> pages;
        for (const QueuedElement& e : queued)
            if (e.Kind == 2 && e.Text == "Show") pages.push_back(e.Target);
        return pages;
    }
    int lampTests() const { return line.Device.Panel().lampTests; }
    // When each live-level query ("a") reached the device.
    std::vector<std::chrono::steady_clock::time_point> pollTimes() const {
        std::vector<std::chrono::steady_clock::time_point> at;
        for (const auto& f : line.Device.Frames())
            if (f.dir == DeviceEmulator::FrameRecord::Dir::In && f.command == "a") at.push_back(f.at);
        return at;
    }

    StandInHost host;
    EmulatedLine line;
    TController controller;
    TMainThread thread;
    std::vector<QueuedElement> queued;
};

// The 17 busy-state elements that end at `end` (exclusive) all carry `text`, in their order.
void ExpectBusyBlock(const std::vector<QueuedElement>& q, size_t end, const QString& text) {
    ASSERT_GE(end, static_cast<size_t>(kBusyTargets.size()));
    const size_t start = end - static_cast<size_t>(kBusyTargets.size());
    for (int i = 0; i < kBusyTargets.size(); ++i) {
        const QueuedElement& e = q[start + static_cast<size_t>(i)];
        EXPECT_EQ(e.Target, kBusyTargets[i]);
        EXPECT_EQ(e.Text, text);
        EXPECT_EQ(e.Kind, kBusyTargets[i].startsWith("mnu") || kBusyTargets[i] == "N4" ? 3 : 2);
    }
}

struct StartCase {
    const char* Name;
    std::function<void(DeviceEmulator&)> Setup;
    bool HasImage;
    QStringList Calls;  // the user-interface calls after the connect
    int Clicks;         // "Click"s queued for the disconnect button
    bool Ends;          // the thread ends by itself
    bool Reported = false;  // an error line reaches the log pane
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.Name; }

class WorkerStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(WorkerStartTest, ConnectsThenRunsThePostConnectCallsOnTheUiThread) {
    const StartCase& tc = GetParam();
    WorkerRig rig;
    if (tc.Setup) tc.Setup(rig.line.Device);
    if (tc.HasImage) rig.host.ImageVersion = std::make_pair(0, 40);

    rig.thread.Start();
    ASSERT_TRUE(rig.serveCollecting([&] { return tc.Ends ? rig.thread.Finished() : rig.thread.Idle(); }));

    EXPECT_EQ(rig.host.Calls(), tc.Calls);
    EXPECT_EQ(rig.host.OffThreadCalls(), 0);
    const auto clicks = std::count_if(rig.queued.begin(), rig.queued.end(), [](const QueuedElement& e) {
        return e.Kind == 2 && e.Target == "tbtnDisconnect" && e.Text == "Click";
    });
    EXPECT_EQ(clicks, tc.Clicks);
    EXPECT_EQ(rig.thread.Finished(), tc.Ends);
    const bool reported = std::any_of(rig.queued.begin(), rig.queued.end(), [](const QueuedElement& e) {
        return e.Kind == 1 && e.Target == "Memo1" && e.Text.contains(" Ошибка: ");
    });
    EXPECT_EQ(reported, tc.Reported);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, WorkerStartTest,
    ::testing::Values(StartCase{"OlderPanelIsOfferedTheUpdate", nullptr, true,
                                kPanelLayoutCalls + QStringList{"ResetUpdateMode", "PanelImageVersion", "ShowUpdateWindow(1)"},
                                0, false},
                      StartCase{"NoImageNoOffer", nullptr, false,
                                kPanelLayoutCalls + QStringList{"ResetUpdateMode", "PanelImageVersion"}, 0, false},
                      StartCase{"BootLoaderMustBeFlashed", [](DeviceEmulator& d) { d.SetBootLoader(true); }, true,
                                kPanelLayoutCalls + QStringList{"ResetUpdateMode", "PanelImageVersion", "ShowUpdateWindow(0)"},
                                0, false},
                      StartCase{"RefusedLoginDisconnects", [](DeviceEmulator& d) { d.SetRefuseLogin(true); }, true,
                                {"ResetUpdateMode"}, 1, true},
                      // A line that fails during the connect ends it like a refusal, with a report.
                      StartCase{"LineGoneDuringConnect", [](DeviceEmulator& d) { d.CloseLine(); }, true,
                                {"ResetUpdateMode"}, 1, true, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.Name); });

TEST(WorkerTest, CommandStoredWhileAnotherRunsRunsNext) {
    WorkerRig rig;
    rig.StartConnected();
    std::vector<int> lampTestsAtCursor;
    rig.host.OnBusyCursor = [&](bool busy) {
        // Stored from inside read-all, while the worker waits for this very call.
        if (busy && lampTestsAtCursor.empty()) rig.thread.SetCommand(wcLampTest);
        lampTestsAtCursor.push_back(rig.lampTests());
    };

    rig.thread.SetCommand(wcReadAll);
    ASSERT_TRUE(rig.serveCollecting([&] { return rig.lampTests() == 1 && rig.thread.Idle(); }));

    // Read-all ran to its end (every page, then the general page again) before the lamp test.
    EXPECT_EQ(rig.shownPages(), (std::vector<QString>{"formCommon", "formZones", "formPartitions", "formACPs",
                                                      "formCodes", "formKbds", "FormHistory", "formCommon"}));
    // The busy state of read-all alone: its pages run inside it.
    ASSERT_EQ(lampTestsAtCursor.size(), 2u);
    EXPECT_EQ(lampTestsAtCursor.back(), 0);
    EXPECT_EQ(rig.thread.Command.load(), wcIdle);
    EXPECT_EQ(rig.line.Device.Commands().back(), "T");
}

TEST(WorkerTest, CommandStoredRightAfterThePostConnectLayoutRuns) {
    WorkerRig rig;
    // The layout has enabled the page commands; the user presses the lamp test at once.
    rig.host.OnResetUpdateMode = [&] { rig.thread.SetCommand(wcLampTest); };
    rig.thread.Start();
    ASSERT_TRUE(rig.serveCollecting([&] { return rig.lampTests() == 1 && rig.thread.Idle(); }));
    EXPECT_EQ(rig.line.Device.Commands().back(), "T");
}

TEST(WorkerTest, StopDuringReadAllFinishesThePageAndShowsTheGeneralPage) {
    WorkerRig rig;
    rig.StartConnected();
    // The zones page's read has the loop and partition rules applied again.
    rig.host.OnLoopRules = [&] { rig.thread.Stop(); };

    rig.thread.SetCommand(wcReadAll);
    ASSERT_TRUE(rig.serveCollecting([&] { return rig.thread.Finished(); }));
    rig.collect();

    EXPECT_EQ(rig.shownPages(), (std::vector<QString>{"formCommon", "formZones", "formCommon"}));
    // The busy state ends once, after the general page was shown again: the queue closes with the
    // enabled states, and nothing was enabled between the pages.
    ExpectBusyBlock(rig.queued, rig.queued.size(), "true");
    EXPECT_EQ(std::count_if(rig.queued.begin(), rig.queued.end(),
                            [](const QueuedElement& e) { return e.Target == "tbtnRead" && e.Text == "true"; }),
              1);
    const QStringList calls = rig.host.Calls();
    EXPECT_EQ(calls.mid(calls.size() - 3), (QStringList{"SetTreeHideSelection(0)", "SelectFirstTreeNode", "SetBusyCursor(0)"}));
}

TEST(WorkerTest, FailedLivePollIsRetriedOnTheNextIdlePass) {
    WorkerRig rig;
    rig.line.Device.UpdatePanel([](PanelState& s) { s.levels = {0x100, 0x200, 0x300}; });
    rig.controller.LastPoll = MsClock() - 60000;
    rig.StartConnected();
    rig.line.Device.SetSilentFor("a", 3);  // one whole query of three tries fails
    rig.host.SetShownPage("formACPs");

    auto levels = [&] {
        std::vector<std::pair<QString, int>> got;
        for (const QueuedElement& e : rig.queued)
            if (e.Kind == 6 && e.Text == "position") got.emplace_back(e.Target, e.Value);
        return got;
    };
    ASSERT_TRUE(rig.serveCollecting([&] { return levels().size() == 6; }));

    const auto frames = rig.pollTimes();
    ASSERT_EQ(frames.size(), 4u);
    // The retry follows the failed query at once, not after the three seconds between polls.
    EXPECT_LT(frames[3] - frames[2], 1500ms);
    EXPECT_EQ(levels(), (std::vector<std::pair<QString, int>>{
                            {"tsn1", 0x100}, {"ts2n1", 0x100}, {"tsn2", 0x200}, {"ts2n2", 0x200}, {"tsn3", 0x300}, {"ts2n3", 0x300}}));
    // After a successful poll the next one waits three seconds.
    EXPECT_FALSE(rig.line.Device.WaitFor(
        [](const std::vector<DeviceEmulator::FrameRecord>& log) {
            return std::count_if(log.begin(), log.end(), [](const auto& f) {
                       return f.dir == DeviceEmulator::FrameRecord::Dir::In && f.command == "a";
                   }) > 4;
        },
        1500ms));
}

TEST(WorkerTest, LivePollKeepsItsPeriodWhenTheTimeOfDayIsSetBackOrForward) {
    for (const std::chrono::seconds shift : {-1h, 1h}) {
        SCOPED_TRACE(shift.count());
        WorkerRig rig;
        rig.controller.LastPoll = MsClock() - 60000;
        rig.StartConnected();
        rig.host.SetShownPage("formACPs");
        auto levels = [&] {
            return std::count_if(rig.queued.begin(), rig.queued.end(),
                                 [](const QueuedElement& e) { return e.Kind == 6 && e.Text == "position"; });
        };
        // The clock is set an hour back (or on) once the first poll has ended.
        ASSERT_TRUE(rig.serveCollecting([&] { return levels() == 6 && rig.thread.Idle(); }));
        ShiftTimeOfDay(shift);
        const bool polledAgain = rig.serveCollecting([&] { return rig.pollTimes().size() == 2; }, 8s);
        ShiftTimeOfDay(-shift);
        ASSERT_TRUE(polledAgain);
        const auto frames = rig.pollTimes();
        // The three seconds between polls hold: neither an hour's wait nor an early poll.
        EXPECT_GE(frames[1] - frames[0], 2900ms);
        EXPECT_LT(frames[1] - frames[0], 6s);
    }
}

TEST(WorkerTest, IdleWorkerSleepsUntilItsNextCommandAndStartsItAtOnce) {
    WorkerRig rig;
    rig.StartConnected();  // the general page is shown: no live poll to run
    const int before = rig.host.ShownPageReads();
    WaitUntil([] { return false; }, 1500ms);
    // A pass every 50 ms would have looked some 30 times; a pass a second looks a few times.
    EXPECT_LE(rig.host.ShownPageReads() - before, 8);

    // A command stored while the worker waits starts without waiting for the next pass.
    for (int round = 0; round < 3; ++round) {
        const int lamps = rig.lampTests();
        const auto stored = std::chrono::steady_clock::now();
        rig.thread.SetCommand(wcLampTest);
        ASSERT_TRUE(rig.serveCollecting([&] { return rig.lampTests() > lamps; }));
        EXPECT_LT(std::chrono::steady_clock::now() - stored, 400ms) << round;
        WaitUntil([&] { return false; }, 300ms);
    }
}

TEST(WorkerTest, DisconnectWhileTheWorkerWaitsForTheUiThreadDoesNotDeadlock) {
    WorkerRig rig;
    rig.thread.Start();
    // The worker has connected and waits for the post-connect layout, which nobody serves yet.
    ASSERT_TRUE(WaitUntil([&] { return rig.host.UiCalls()->PendingCount() == 1; }, 10s));

    const auto started = std::chrono::steady_clock::now();
    rig.thread.Stop();
    rig.thread.Join();  // serves the pending calls while it waits

    EXPECT_TRUE(rig.thread.Finished());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(rig.host.Calls().contains("SelectFirstTreeNode"));
    EXPECT_EQ(rig.host.OffThreadCalls(), 0);
}

TEST(WorkerTest, ExceptionEscapingAnOperationIsReportedAndTheBusyStateEnded) {
    WorkerRig rig;
    rig.StartConnected();
    rig.host.OnBusyCursor = [](bool busy) {
        if (busy) throw std::runtime_error("cursor lost");
    };

    rig.thread.SetCommand(wcReadPage);
    auto report = [&] {
        return std::find_if(rig.queued.begin(), rig.queued.end(), [](const QueuedElement& e) {
            return e.Kind == 1 && e.Target == "Memo1" && e.Text.endsWith(" Ошибка: cursor lost");
        });
    };
    ASSERT_TRUE(rig.serveCollecting([&] {
        return report() != rig.queued.end() && rig.queued.size() - static_cast<size_t>(report() - rig.queued.begin()) > 17;
    }));
    ExpectBusyBlock(rig.queued, static_cast<size_t>(report() - rig.queued.begin()) + 18, "true");

    // The worker goes on with the next command.
    rig.host.OnBusyCursor = nullptr;
    rig.thread.SetCommand(wcLampTest);
    EXPECT_TRUE(rig.serveCollecting([&] { return rig.lampTests() == 1; }));
}

TEST(BusyStateTest, WritePageOnTheHistoryPageOnlySwitchesTheBusyState) {
    StandInHost host;
    TController controller(nullptr, 1, &host);
    controller.Minor = 38;
    controller.SetCurrentPage(host.Page("FormHistory"));

    controller.WritePage();

    const auto queued = host.Drain();
    ASSERT_EQ(queued.size(), 2u * static_cast<size_t>(kBusyTargets.size()));
    ExpectBusyBlock(queued, queued.size() / 2, "false");
    ExpectBusyBlock(queued, queued.size(), "true");
    EXPECT_EQ(host.Calls(), (QStringList{"SetBusyCursor(1)", "SetBusyCursor(0)"}));
}

// Read-all and write-all visit the pages of the tree shown.
struct BatchCase {
    const char* Name;
    bool ModuleTree;
    bool Write;
    std::vector<QString> Shown;
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.Name; }

class BatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchTest, VisitsThePagesOfTheTree) {
    const BatchCase& tc = GetParam();
    StandInHost host;
    TController controller(nullptr, 1, &host);
    controller.Major = tc.ModuleTree ? 100 : 0;
    controller.Minor = tc.ModuleTree ? 5 : 38;
    host.SetPageTree(tc.ModuleTree);

    tc.Write ? controller.WriteAll() : controller.ReadAll();

    std::vector<QString> shown;
    for (const QueuedElement& e : host.Drain())
        if (e.Kind == 2 && e.Text == "Show") shown.push_back(e.Target);
    EXPECT_EQ(shown, tc.Shown);
    EXPECT_FALSE(controller.Batch);
    EXPECT_EQ(controller.CurrentPage.load(), host.Page("formCommon"));
    const QStringList calls = host.Calls();
    EXPECT_EQ(calls.mid(1, 3), (QStringList{"SetBusyCursor(1)", "SetTreeHideSelection(1)", "PageTreeNodeCount"}));
    EXPECT_EQ(calls.mid(calls.size() - 3), (QStringList{"SetTreeHideSelection(0)", "SelectFirstTreeNode", "SetBusyCursor(0)"}));
}

const std::vector<QString> kModulePages{"formCommon", "formKbds", "FormHistory", "formCommon"};
const std::vector<QString> kAllPages{"formCommon", "formZones", "formPartitions", "formACPs",
                                     "formCodes",  "formKbds",  "FormHistory",    "formCommon"};

INSTANTIATE_TEST_SUITE_P(Trees, BatchTest,
                         ::testing::Values(BatchCase{"ReadAllModule", true, false, kModulePages},
                                           BatchCase{"WriteAllModule", true, true, kModulePages},
                                           BatchCase{"ReadAllPanel", false, false, kAllPages},
                                           BatchCase{"WriteAllPanel", false, true, kAllPages}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.Name); });

// The firmware check's decision, on the user-interface thread.
struct FirmwareCase {
    const char* Name;
    bool HasImage;
    int ImageMajor, ImageMinor;
    int Major, Minor;
    const char* VersionText;
    QStringList Calls;
};
void PrintTo(const FirmwareCase& c, std::ostream* os) { *os << c.Name; }

class CheckFirmwareTest : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(CheckFirmwareTest, OffersTheUpdateWhenDue) {
    const FirmwareCase& tc = GetParam();
    StandInHost host;
    TController controller(nullptr, 1, &host);
    TMainThread thread(&controller, &host);
    if (tc.HasImage) host.ImageVersion = std::make_pair(tc.ImageMajor, tc.ImageMinor);
    controller.Major = tc.Major;
    controller.Minor = tc.Minor;
    controller.VersionText = tc.VersionText;

    thread.CheckFirmware();

    EXPECT_EQ(host.Calls(), QStringList{"PanelImageVersion"} + tc.Calls);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CheckFirmwareTest,
    ::testing::Values(FirmwareCase{"TooOldToUpdate", true, 0, 40, 0, 25, "VER Torvix 000.025", {}},
                      FirmwareCase{"Older", true, 0, 40, 0, 26, "VER Torvix 000.026", {"ShowUpdateWindow(1)"}},
                      FirmwareCase{"OlderMajor", true, 2, 0, 1, 50, "VER Torvix 001.050", {"ShowUpdateWindow(1)"}},
                      FirmwareCase{"SameVersion", true, 0, 40, 0, 40, "VER Torvix 000.040", {}},
                      FirmwareCase{"Newer", true, 0, 40, 1, 0, "VER Torvix 001.000", {}},
                      FirmwareCase{"BootLoader", true, 0, 40, 0, 0, "VER BootLdr 001.000", {"ShowUpdateWindow(0)"}},
                      FirmwareCase{"NoImage", false, 0, 0, 0, 0, "VER BootLdr 001.000", {}},
                      // An image whose version line does not read: only the boot loader is offered it.
                      FirmwareCase{"UnreadableImageVersion", true, -1, -1, 0, 30, "VER Torvix 000.030", {}}),
    [](const ::testing::TestParamInfo<FirmwareCase>& info) { return std::string(info.param.Name); });

}  // namespace
