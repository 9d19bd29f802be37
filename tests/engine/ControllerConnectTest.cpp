/*
 * Runs TController::Connect against an emulated device on a worker line for each link type. It
 * checks the frames the device received, the Connected flag, the parsed version numbers, the
 * status texts queued for the host, and that the device's route returns to the object number.
 * Further suites check reading the version from the answer text, and the single time-stamped log
 * line that ConnectFailed queues and its naming of the failed step. Others check the frames and
 * addresses of the exit operations after a connect, and that the exit sequence after timed-out
 * reads costs only its own time-outs.
 */
#include "StandInHost.h"

#include "engine/Controller.h"
#include "link/ComPortWorker.h"
#include "link/DeviceError.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = DeviceEmulator::Kind;

// The module's address; in the frames it shows as "000A", while the panel's object number 1 shows
// as "0001".
constexpr int kModuleNumber = 0x0A;

// Link 1 is the converter alone, 2 the device directly, 3 the device through the converter; any
// other value, such as 0, leaves all three flags false.
void SetLink(TController& c, int link) {
    c.LinkConverter = link == 1;
    c.LinkDevice = link == 2;
    c.LinkDeviceViaConverter = link == 3;
    c.RS485Number = kModuleNumber;
    // The connection dialog puts the module's key into both fields for the module link.
    c.MasterKey = link == 1 ? "5678" : "1234";
    c.MasterKeyRS485 = "5678";
}

// Collects, in queue order, the texts of elements with Kind 10 and Value 1.
std::vector<QString> StatusTexts(const std::vector<QueuedElement>& queued) {
    std::vector<QString> texts;
    for (const QueuedElement& e : queued)
        if (e.Kind == 10 && e.Value == 1) texts.push_back(e.Text);
    return texts;
}

// The three frames a direct panel connect sends when every step is answered.
const std::vector<std::string> kPanelLogin{"+0001id=1234", "%0001m=0", "+0001v"};

struct ConnectCase {
    const char* Name;
    Kind Device;
    int Link;  // 0: no link flag set
    int ObjectNumber;
    std::function<void(DeviceEmulator&)> Setup;
    std::vector<std::string> Frames;
    bool Result;
    bool Connected;
    int Major;
    int Minor;
    std::vector<QString> Statuses;
    std::string VersionText;
};
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.Name; }

class ConnectTest : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectTest, SendsTheSequenceAndSettlesTheVersion) {
    const ConnectCase& tc = GetParam();
    StandInHost host;
    EmulatedLine line(host, tc.Device, "1234", "5678");
    if (tc.Setup) tc.Setup(line.Device);
    TController controller(line.Worker.get(), tc.ObjectNumber, &host);
    SetLink(controller, tc.Link);

    EXPECT_EQ(controller.Connect(), tc.Result);

    EXPECT_EQ(line.Device.ReceivedFrames(), tc.Frames);
    EXPECT_EQ(controller.Connected, tc.Connected);
    EXPECT_EQ(controller.Major, tc.Major);
    EXPECT_EQ(controller.Minor, tc.Minor);
    EXPECT_EQ(controller.VersionText, tc.VersionText);
    EXPECT_EQ(StatusTexts(host.Drain()), tc.Statuses);
    // Whatever happened, later frames go to the object number again.
    EXPECT_FALSE(controller.Dev->RouteViaRs485);
    EXPECT_EQ(controller.Dev->Address(), tc.ObjectNumber);
}

// In PanelBehindModule the module's four steps come first, then M=1, then the panel's login. On a
// refused login Connect stops after the first frame and the status is cleared to an empty text.
// BootLoaderAnswers returns true yet leaves Connected false, with Major and Minor at 0. In the
// last row the trailing space of the version text is trimmed, while the inner double space stays.
INSTANTIATE_TEST_SUITE_P(
    Links, ConnectTest,
    ::testing::Values(
        ConnectCase{"PanelDirectly", Kind::Panel, 2, 1, nullptr, kPanelLogin, true, true, 0, 38,
                    {"VER Torvix 000.038"}, "VER Torvix 000.038"},
        ConnectCase{"NoLinkFlagRunsAsPanelDirectly", Kind::Panel, 0, 1, nullptr, kPanelLogin, true, true, 0, 38,
                    {"VER Torvix 000.038"}, "VER Torvix 000.038"},
        ConnectCase{"Module", Kind::Module, 1, kModuleNumber, nullptr,
                    {"+000Aid=5678", "%000Am=0", "+000Asp", "+000Av"}, true, true, 100, 5,
                    {"VER RS485 100.005"}, "VER RS485 100.005"},
        ConnectCase{"PanelBehindModule", Kind::PanelBehindModule, 3, 1, nullptr,
                    {"+000Aid=5678", "%000Am=0", "+000Asp", "+000Av", "+000AM=1", "+0001id=1234", "%0001m=0",
                     "+0001v"},
                    true, true, 0, 38, {"VER Torvix 000.038"}, "VER Torvix 000.038"},
        ConnectCase{"RefusedLogin", Kind::Panel, 2, 1, [](DeviceEmulator& d) { d.SetRefuseLogin(true); },
                    {"+0001id=1234"}, false, false, 0, 0, {""}, ""},
        ConnectCase{"RefusedModuleLoginSendsNothingToThePanel", Kind::PanelBehindModule, 3, 1,
                    [](DeviceEmulator& d) { d.SetRefuseLogin(true); }, {"+000Aid=5678"}, false, false, 0, 0, {""},
                    ""},
        // A silent device is taken as logged in; the version query is what fails.
        ConnectCase{"SilentDevice", Kind::Panel, 2, 1, [](DeviceEmulator& d) { d.SetSilent(true); },
                    {"+0001id=1234", "%0001id=1234", "%0001m=0", "%0001m=0", "%0001m=0", "+0001v", "+0001v", "+0001v"},
                    false, false, 0, 0, {"", ""}, ""},
        ConnectCase{"BootLoaderAnswers", Kind::Panel, 2, 1, [](DeviceEmulator& d) { d.SetBootLoader(true); },
                    kPanelLogin, true, false, 0, 0, {"VER BootLdr 001.000", ""}, "VER BootLdr 001.000"},
        ConnectCase{"MajorFieldNoNumber", Kind::Panel, 2, 1,
                    [](DeviceEmulator& d) { d.SetReply("v", DeviceEmulator::Framed(1, "VER Torvix 00A.038")); },
                    kPanelLogin, false, false, 0, 0, {"VER Torvix 00A.038", ""}, "VER Torvix 00A.038"},
        ConnectCase{"ModuleVersionThroughPanelLink", Kind::Panel, 2, 1,
                    [](DeviceEmulator& d) { d.UpdatePanel([](PanelState& s) { s.versionText = "VER  X 101.012 "; }); },
                    kPanelLogin, true, true, 101, 12, {"VER  X 101.012"}, "VER  X 101.012"}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.Name); });

// The version numbers come from the last seven characters; a shorter text is read from its start.
struct VersionCase {
    // Answer is the text the device sends to "v", framed for address 1.
    const char* Answer;
    bool Result;
    int Major;
    int Minor;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.Answer; }

class VersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTextTest, ReadsTheLastSevenCharacters) {
    const VersionCase& tc = GetParam();
    StandInHost host;
    EmulatedLine line(host, Kind::Panel);
    line.Device.SetReply("v", DeviceEmulator::Framed(1, tc.Answer));
    TController controller(line.Worker.get(), 1, &host);
    SetLink(controller, 2);
    // The line here gets no explicit keys, so the controller sends TDevTorvix::DefaultMasterKey
    // instead of the key SetLink chose.
    controller.MasterKey = TDevTorvix::DefaultMasterKey;

    EXPECT_EQ(controller.Connect(), tc.Result) << tc.Answer;
    EXPECT_EQ(controller.Major, tc.Major) << tc.Answer;
    EXPECT_EQ(controller.Minor, tc.Minor) << tc.Answer;
    EXPECT_EQ(controller.Connected, tc.Result) << tc.Answer;
}

// Worked examples: "001-000" gives 1 and 0, so the separator character is not checked, and "VER
// 012.038" gives 12 and 38. A letter in either number field, as in "03A", fails the connect and
// leaves both numbers 0.
INSTANTIATE_TEST_SUITE_P(Texts, VersionTextTest,
                         ::testing::Values(VersionCase{"VER Torvix 000.014", true, 0, 14},
                                           VersionCase{"VER Torvix 001-000", true, 1, 0},
                                           VersionCase{"VER RS485 100.004", true, 100, 4},
                                           VersionCase{"VER Torvix 000.03A", false, 0, 0},
                                           // Seven characters: the whole text is the version.
                                           VersionCase{"VER.038", false, 0, 0},
                                           VersionCase{"VER 012.038", true, 12, 38},
                                           // No "VER": the query fails, yet the numbers are read;
                                           // both fields start at the first character.
                                           VersionCase{"12", false, 12, 12}));

// The log pane's lines among the queued elements.
std::vector<QString> MemoLines(const std::vector<QueuedElement>& queued) {
    // Keeps only Kind 1 elements aimed at Memo1, the log pane, in queue order.
    std::vector<QString> lines;
    for (const QueuedElement& e : queued)
        if (e.Kind == 1 && e.Target == "Memo1") lines.push_back(e.Text);
    return lines;
}

// The lines are `text`, each after a time stamp.
void ExpectStampedLines(const std::vector<QString>& lines, const std::vector<QString>& texts) {
    // ASSERT stops the test before the loop indexes past the shorter vector.
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].endsWith(u' ' + texts[i])) << lines[i].toStdString();
        // The line must not begin with the text itself, so something, the time stamp, precedes it.
        EXPECT_FALSE(lines[i].startsWith(texts[i].left(5))) << "no time stamp: " << lines[i].toStdString();
    }
}

// ConnectFailed resets the history pointer to -1, clears Connected and queues exactly two
// elements: the log line first, then a Click (Kind 2) on tbtnDisconnect.
TEST(ConnectFailedTest, QueuesOneClickOnTheDisconnectButtonAndSaysSoInTheLogPane) {
    StandInHost host;
    TController controller(nullptr, 1, &host);
    controller.HistoryPointer = 5;
    controller.Connected = true;

    controller.ConnectFailed();

    EXPECT_EQ(controller.HistoryPointer, -1);
    EXPECT_FALSE(controller.Connected);
    const auto queued = host.Drain();
    ASSERT_EQ(queued.size(), 2u);
    // No connect step ran here: the line cannot say which one failed.
    ExpectStampedLines(MemoLines(queued), {"Подключение не выполнено."});
    EXPECT_EQ(queued[1].Kind, 2);
    EXPECT_EQ(queued[1].Target, "tbtnDisconnect");
    EXPECT_EQ(queued[1].Text, "Click");
}

// A failed connect, ended as the worker thread ends it, leaves one time-stamped line in the log
// pane that says at which step it failed.
struct FailureCase {
    const char* Name;
    Kind Device;
    int Link;
    std::function<void(DeviceEmulator&)> Setup;
    const char* Line;
    const char* PanelKey = "1234";  // the key the panel takes; the controller sends 1234
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class ConnectFailureLineTest : public ::testing::TestWithParam<FailureCase> {};

// The drain between Connect and ConnectFailed discards the connect's own status elements, so only
// ConnectFailed's log line is checked.
TEST_P(ConnectFailureLineTest, NamesTheStepThatFailed) {
    const FailureCase& tc = GetParam();
    StandInHost host;
    EmulatedLine line(host, tc.Device, tc.PanelKey, "5678");
    if (tc.Setup) tc.Setup(line.Device);
    // A module link addresses the module itself, so its object number is 0x0A; the other links use
    // 1.
    TController controller(line.Worker.get(), tc.Link == 1 ? kModuleNumber : 1, &host);
    SetLink(controller, tc.Link);

    EXPECT_FALSE(controller.Connect());
    host.Drain();
    controller.ConnectFailed();

    ExpectStampedLines(MemoLines(host.Drain()), {QString::fromUtf8(tc.Line)});
}

// PanelBehindTheModuleRefusesTheKey lets the module accept its key while the panel expects "4321",
// so the failure is pinned on the panel, not the converter. ModuleAnswersNoVersion answers without
// the "VER" prefix.
INSTANTIATE_TEST_SUITE_P(
    Steps, ConnectFailureLineTest,
    ::testing::Values(
        FailureCase{"PanelRefusesTheKey", Kind::Panel, 2, [](DeviceEmulator& d) { d.SetRefuseLogin(true); },
                    "Подключение не выполнено: Торвикс отверг мастер-ключ."},
        FailureCase{"ModuleRefusesTheKey", Kind::PanelBehindModule, 3,
                    [](DeviceEmulator& d) { d.SetRefuseLogin(true); },
                    "Подключение не выполнено: преобразователь RS485 отверг мастер-ключ."},
        // A silent device counts as logged in; its version is what it never gives.
        FailureCase{"PanelLeavesTheVersionUnanswered", Kind::Panel, 2,
                    [](DeviceEmulator& d) { d.SetSilentFor("v", 3); },
                    "Подключение не выполнено: Торвикс не сообщил версию."},
        FailureCase{"ModuleLeavesSpUnanswered", Kind::Module, 1, [](DeviceEmulator& d) { d.SetSilentFor("sp", 3); },
                    "Подключение не выполнено: преобразователь RS485 не ответил на команду sp."},
        FailureCase{"ModuleAnswersNoVersion", Kind::Module, 1,
                    [](DeviceEmulator& d) { d.SetReply("v", DeviceEmulator::Framed(kModuleNumber, "RS485 100.005")); },
                    "Подключение не выполнено: ответ преобразователя RS485 на запрос версии не является версией."},
        FailureCase{"PassThroughNotSwitched", Kind::PanelBehindModule, 3,
                    [](DeviceEmulator& d) { d.SetSilentFor("M=1", 3); },
                    "Подключение не выполнено: преобразователь RS485 не включил прозрачный режим."},
        FailureCase{"PanelBehindTheModuleRefusesTheKey", Kind::PanelBehindModule, 3, nullptr,
                    "Подключение не выполнено: Торвикс отверг мастер-ключ.", "4321"},
        FailureCase{"VersionWithoutNumbers", Kind::Panel, 2,
                    [](DeviceEmulator& d) { d.SetReply("v", DeviceEmulator::Framed(1, "VER Torvix 00A.038")); },
                    "Подключение не выполнено: в ответе на запрос версии нет номера версии."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

// Closing the line makes Connect throw EDeviceError; the route is still back off RS485 after the
// exception.
TEST(ConnectTest, LineFailureResetsTheRouteToTheModule) {
    StandInHost host;
    EmulatedLine line(host, Kind::PanelBehindModule, "1234", "5678");
    TController controller(line.Worker.get(), 1, &host);
    SetLink(controller, 3);
    line.Device.CloseLine();

    EXPECT_THROW(controller.Connect(), EDeviceError);
    EXPECT_FALSE(controller.Dev->RouteViaRs485);
}

// The exit operations, after a connect of the given link type.
struct ExitCase {
    const char* Name;
    Kind Device;
    int Link;
    std::function<void(TController&)> Operation;
    std::vector<std::string> Frames;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.Name; }

class ExitOperationTest : public ::testing::TestWithParam<ExitCase> {};

// The log is cleared after the connect, so only the operation's frames are compared; the address
// must be the object number again afterwards.
TEST_P(ExitOperationTest, SendsToTheRightAddress) {
    const ExitCase& tc = GetParam();
    StandInHost host;
    EmulatedLine line(host, tc.Device, "1234", "5678");
    const int objectNumber = tc.Link == 1 ? kModuleNumber : 1;
    TController controller(line.Worker.get(), objectNumber, &host);
    SetLink(controller, tc.Link);
    ASSERT_TRUE(controller.Connect());
    line.Device.ClearLog();

    tc.Operation(controller);

    EXPECT_EQ(line.Device.ReceivedFrames(), tc.Frames);
    EXPECT_EQ(controller.Dev->Address(), objectNumber);
}

// With the panel behind the module, M=0 and qt go to address 000A while rb goes to 0001, and
// RS485PassThroughOff on a direct link sends nothing. SetExitMode(true) sends m=1, and
// Restart(true) sends rb with the "%" prefix where Restart(false) uses "+".
INSTANTIATE_TEST_SUITE_P(
    Operations, ExitOperationTest,
    ::testing::Values(
        ExitCase{"PassThroughOffGoesToTheModule", Kind::PanelBehindModule, 3,
                 [](TController& c) { c.RS485PassThroughOff(); }, {"+000AM=0"}},
        ExitCase{"QuitGoesToTheModule", Kind::PanelBehindModule, 3, [](TController& c) { c.RS485Quit(); },
                 {"+000Aqt"}},
        ExitCase{"PanelRestartThenModuleExit", Kind::PanelBehindModule, 3,
                 [](TController& c) {
                     c.Restart(false);
                     c.RS485PassThroughOff();
                     c.RS485Quit();
                 },
                 {"+0001rb", "+000AM=0", "+000Aqt"}},
        ExitCase{"ModuleQuit", Kind::Module, 1, [](TController& c) { c.RS485Quit(); }, {"+000Aqt"}},
        // Pass-through was never switched on: nothing to switch off.
        ExitCase{"NoPassThroughNothingSent", Kind::Panel, 2, [](TController& c) { c.RS485PassThroughOff(); }, {}},
        ExitCase{"ExitModeClearSendsNothing", Kind::Panel, 2, [](TController& c) { c.SetExitMode(false); }, {}},
        ExitCase{"ExitModeGrand", Kind::Panel, 2,
                 [](TController& c) {
                     c.SetExitMode(true);
                     c.Restart(true);
                 },
                 {"+0001m=1", "%0001rb"}}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.Name); });

// After reads whose last transactions timed out, answers are still owed when the disconnect
// sends its exit commands; their answers are not used, so none of them waits for the owed
// answers: the exit sequence costs no more than its own time-outs.
TEST(ExitOperationTest, AfterTimedOutReadsTheExitSequenceCostsOnlyItsTimeOuts) {
    StandInHost host;
    EmulatedLine line(host, Kind::PanelBehindModule, "1234", "5678");
    TController controller(line.Worker.get(), 1, &host);
    SetLink(controller, 3);
    ASSERT_TRUE(controller.Connect());
    // A silent device makes the query time out, leaving answers owed on the line, which
    // LineUnsettled confirms before the exit sequence starts.
    line.Device.SetSilent(true);
    std::string text;
    EXPECT_FALSE(controller.Dev->Query("v", text));
    ASSERT_TRUE(line.Worker->LineUnsettled());
    line.Device.ClearLog();

    const auto start = std::chrono::steady_clock::now();
    controller.Restart(false);
    controller.RS485PassThroughOff();
    controller.RS485Quit();
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // Unanswered, rb and qt are each sent once while M=0 is sent three times, matching the try
    // counts in the budget below.
    EXPECT_EQ(line.Device.ReceivedFrames(),
              (std::vector<std::string>{"+0001rb", "+000AM=0", "+000AM=0", "+000AM=0", "+000Aqt"}));
    // "rb" 1 x 500 ms, "M=0" 3 x 500 ms, "qt" 1 x 1500 ms; each of the five tries adds its
    // three direction pauses and at most one answer poll.
    constexpr double kOwnTimeOuts = 500 + 3 * 500 + 1500 + 5 * (3 * TComPortWorker::DirectionPauseMs + TComPortWorker::AnswerPollMs);
    // The budget is 3500 ms of answer time-outs plus the five tries' pauses and polls; the extra
    // 1000 ms allows for scheduling, so waiting out even one owed answer would be expected to push
    // the time past the limit.
    EXPECT_LT(took, kOwnTimeOuts + 1000);
}

}  // namespace
