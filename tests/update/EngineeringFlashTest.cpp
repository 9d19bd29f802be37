// The service menu's engineering flashing: the HEX viewer's table flashed from the main window
// against the emulator's boot loader, every line attempt recorded in "1.txt".
#include "FlashFixtures.h"
#include "engine/Controller.h"
#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "ui/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using hexrec::Flat;
using hexrec::Slice;

namespace {

using Rows = hexrec::ByteRows;

const QString WriteError = QStringLiteral("ОШИБКА! Прошивка не обновлена! Не удалось записать строку из файла прошивки.");

TEST_F(EngineeringFlashTest, PanelFileOfFiveRowsSendsRowFiveThenTheFirstGroupOnce) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Connect(2);
    const Rows rows = hexrec::Rows(5);
    const auto commands = run(rig, writeHex(rows, true));

    // Rows 6 to 8 are in the table but empty: the group at row 5 carries row 5 alone.
    const std::string group5 = hexrec::Group(4, Slice(rows, 4, 5));
    EXPECT_EQ(commands, (std::vector<std::string>{"BL", "EE", group5, hexrec::Group(0, Slice(rows, 0, 4))}));
    const BootState boot = rig.Emulator().Panel().boot;
    EXPECT_TRUE(boot.completed);
    EXPECT_EQ(boot.Image(), Flat(rows));
    // Two lines for the one attempt of row 5's group; the first group is not recorded.
    EXPECT_EQ(logLines(), (QStringList{QString::fromStdString(group5), QStringLiteral("+0001004OK")}));
    EXPECT_EQ(progress(rig)->maximum(), (9 - 1) / 4 + 103);
    EXPECT_EQ(progress(rig)->value(), progress(rig)->maximum());
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_FALSE(rig.LogLines().contains(WriteError));
}

TEST_F(EngineeringFlashTest, ModuleFileOfNineRowsClosesWithTheCheckSums) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    rig.Connect(1);
    const Rows rows = hexrec::Rows(9);
    const auto commands = run(rig, writeHex(rows));

    // Groups at rows 1, 5 and 9; the third is row 9 and three rows of 16 x "FF".
    Rows third = Slice(rows, 8, 9);
    third.insert(third.end(), 3, std::vector<uint8_t>(16, 0xFF));
    const uint8_t c1 = hexrec::Xor(Flat(Slice(rows, 0, 4)));
    const uint8_t c2 = hexrec::Xor(Flat(Slice(rows, 4, 8)));
    const uint8_t c3 = hexrec::Xor(Flat(third));
    char sums[9];
    std::snprintf(sums, sizeof sums, "%02X%02X0000", c1 ^ c2, c3);
    EXPECT_EQ(commands, (std::vector<std::string>{"BE", hexrec::Group(0, Slice(rows, 0, 4)),
                                                  hexrec::Group(4, Slice(rows, 4, 8)), hexrec::Group(8, third),
                                                  std::string("EE") + sums}));
    const BootState boot = rig.Emulator().Module().boot;
    EXPECT_TRUE(boot.completed);
    EXPECT_EQ(boot.closingCheck, sums);
    std::vector<uint8_t> image = Flat(rows);
    image.insert(image.end(), 48, 0xFF);
    EXPECT_EQ(boot.Image(), image);
    EXPECT_EQ(logLines().size(), 6);
    EXPECT_EQ(progress(rig)->value(), progress(rig)->maximum());
}

TEST_F(EngineeringFlashTest, LineLostMidFlashSaysTheLineWasNotWritten) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Connect(2);
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }));
    const Rows rows = hexrec::Rows(60);
    const QString path = writeHex(rows);
    // The device goes away while the flash runs on this thread: once the third line group has
    // reached it, the line is closed from another thread.
    DeviceEmulator& device = rig.Emulator();
    std::thread killer([&device] {
        device.WaitFor([](const std::vector<DeviceEmulator::FrameRecord>& frames) {
            return std::count_if(frames.begin(), frames.end(), [](const DeviceEmulator::FrameRecord& f) {
                       return f.dir == DeviceEmulator::FrameRecord::Dir::In && f.command.rfind("W", 0) == 0;
                   }) >= 3;
        }, 30s);
        device.CloseLine();
    });
    const qsizetype linesBefore = rig.LogLines().size();
    const TAnswers answers = start(rig, path);
    killer.join();
    EXPECT_TRUE(WaitUntil([&] { return !rig.Window().Connected(); }, 30s));
    delete answers.Exit.data();
    delete answers.Box.data();

    const QStringList log = rig.LogLines().mid(linesBefore);
    EXPECT_TRUE(log.contains(WriteError)) << log.join(QLatin1Char('\n')).toStdString();
    // Nothing else is said about it, and nothing in English: no message box, and no log line
    // besides the traffic lines ("#com<-", "@com->", "$$$") that carries a Latin letter.
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
    static const QRegularExpression traffic(QStringLiteral(" (#com<-|@com->|\\$\\$\\$): "));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const QString& line : log) {
        if (!line.contains(traffic)) {
            EXPECT_FALSE(line.contains(latin)) << line.toStdString();
        }
    }
    EXPECT_FALSE(rig.Emulator().Panel().boot.completed);
    // The program stays usable: the busy state has ended and a new connection can be made.
    EXPECT_TRUE(rig.Window().isEnabled());
    EXPECT_TRUE(rig.ActionEnabled("tbtnConnect"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

struct FailureCase {
    const char* name;
    bool bootLoader;     // the panel answers from its boot loader
    int rows;            // byte rows in the file; -1: OK without reading a file
    bool badEcho;        // the group of row 5 is answered with another record number
    std::vector<std::string> commands;  // what the device receives ("W" = the group of row 5)
    QString memoLine;    // the error line in the log pane, if any
    bool messageBox;     // a conversion error reported in a message box
    int logLines;        // lines in 1.txt
};

class EngineeringFailureTest : public EngineeringFlashTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EngineeringFailureTest, EndsTheConnection) {
    const FailureCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    if (c.bootLoader) rig.Emulator().SetBootLoader(true);
    const Rows rows = hexrec::Rows(std::max(c.rows, 0));
    const std::string group5 = hexrec::Group(4, Slice(rows, 4, 5));
    if (c.badEcho) rig.Emulator().SetReply(group5, "+0001999OK\r\n");
    // A device answering from its boot loader leaves the disconnect button disabled: wait for
    // the idle worker instead.
    rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }));

    std::vector<std::string> expected;
    for (const std::string& command : c.commands) expected.push_back(command == "W" ? group5 : command);
    EXPECT_EQ(run(rig, c.rows < 0 ? QString() : writeHex(rows)), expected);
    EXPECT_EQ(rig.LogLines().contains(c.memoLine), !c.memoLine.isEmpty());
    ASSERT_EQ(messages_.size(), c.messageBox ? 1 : 0);
    if (c.messageBox) {
        // Said in Russian, as the rest of the program says it.
        EXPECT_EQ(captions_.value(0), QStringLiteral("Ошибка"));
        EXPECT_FALSE(messages_[0].contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << messages_[0].toStdString();
    }
    EXPECT_EQ(logLines().size(), c.logLines) << logLines().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(rig.Emulator().Panel().boot.completed);
}

INSTANTIATE_TEST_SUITE_P(
    EngineeringFlash, EngineeringFailureTest,
    ::testing::Values(
        FailureCase{"BootLoaderPanelBadEcho", true, 5, true, {"EE", "W", "W", "W"}, WriteError, false, 6},
        // The group of row 5 has no data: no command can be built, so none is sent.
        FailureCase{"FewerThanFiveRows", false, 3, false, {}, QString(), true, 0},
        FailureCase{"NoFileRead", false, -1, false, {}, QString(), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A request that would end the connection under the flash: the window's close during the 15 s
// wait after the last line group, or a click on the disconnect button that is waiting when the
// flash first lets events through (before its busy state has reached the button). Nothing is
// freed under the flash: the flash runs to its end, and then the request runs, said in the log
// pane meanwhile.
struct HeldRequestCase {
    const char* name;
    bool close;    // the window's close in the final wait, else the disconnect click
    QString word;  // the line that says what the request waits for
};

class RequestDuringTheFlashTest : public EngineeringFlashTest, public ::testing::WithParamInterface<HeldRequestCase> {};

TEST_P(RequestDuringTheFlashTest, RunsOnceTheFlashHasEnded) {
    const HeldRequestCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Connect(2);
    const Rows rows = hexrec::Rows(5);
    const QString path = writeHex(rows);
    TformMain& window = rig.Window();

    bool asked = false;
    bool closedAtOnce = false;
    bool connectedAfter = false;
    int progressWhenAsked = -1;
    const auto noteRequest = [&] {
        asked = true;
        progressWhenAsked = progress(rig)->value();
        connectedAfter = window.Connected();
    };
    std::function<void()> clickDisconnect;
    if (c.close) {
        // The group of rows 1 to 4 goes last: once the device has it, the flash is in its final wait.
        WhenTrue([&] { return rig.Emulator().Panel().boot.completed; },
                 [&] {
                     closedAtOnce = window.close();
                     noteRequest();
                 },
                 60s);
    } else {
        auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
        ASSERT_NE(toolBar, nullptr);
        QWidget* button = toolBar->widgetForAction(qobject_cast<QAction*>(window.WindowControl("tbtnDisconnect")));
        ASSERT_NE(button, nullptr);
        // The press and release reach the button when events next run; the busy state disables
        // it only after that.
        clickDisconnect = [&, button] {
            const QPointF at = QRectF(button->rect()).center();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                    Qt::NoModifier));
            WhenTrue([button] { return !button->isEnabled(); }, noteRequest, 60s);
        };
    }
    const TAnswers answers = start(rig, path, 60s, clickDisconnect);
    // The flash is over here.
    ASSERT_TRUE(asked);
    EXPECT_LT(progressWhenAsked, progress(rig)->maximum());
    EXPECT_FALSE(closedAtOnce);
    EXPECT_TRUE(connectedAfter);
    EXPECT_EQ(progress(rig)->value(), progress(rig)->maximum());
    const BootState boot = rig.Emulator().Panel().boot;
    EXPECT_TRUE(boot.completed);
    EXPECT_EQ(boot.Image(), Flat(rows));

    // Then the request runs: the connection ends, and a close closes the window.
    EXPECT_TRUE(WaitUntil([&] { return !window.Connected() && window.isVisible() == !c.close; }, 30s));
    delete answers.Box.data();
    delete answers.Exit.data();
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rig.LogLines().filter(c.word).size(), 1) << rig.LogLines().join(QLatin1Char('\n')).toStdString();
    // The exit sequence went out once, after the flash.
    const auto commands = rig.Emulator().Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "rb"), 1);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "rb");
}

INSTANTIATE_TEST_SUITE_P(
    EngineeringFlash, RequestDuringTheFlashTest,
    ::testing::Values(HeldRequestCase{"CloseInTheFinalWait", true,
                                      QStringLiteral("Программа будет закрыта, когда закончится прошивка.")},
                      HeldRequestCase{"DisconnectClickedAsItBegins", false,
                                      QStringLiteral("Отключение будет выполнено, когда закончится прошивка.")}),
    [](const auto& info) { return std::string(info.param.name); });

// The flash has the line to itself from its first frame to its end. A page read clicked as
// the flash begins (the click waits until the flash first lets events through) runs before the
// flash's first frame; the end of its busy state does not enable the page commands under the
// flash. Clicks while the line groups go out (they wait until the final wait lets events
// through) and in the final wait, on the lamp-test button and on every page command, send
// nothing; the lamp-test button gets its state back when the flash ends.
TEST_F(EngineeringFlashTest, CommandsClickedDuringTheFlashSendNothing) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Connect(2);
    TformMain& window = rig.Window();
    ASSERT_TRUE(WaitUntil([&] { return window.MainThread() && window.MainThread()->Idle(); }));
    TformIncl* common = window.PageByName(QStringLiteral("formCommon"));
    TformIncl* history = window.PageByName(QStringLiteral("FormHistory"));
    ASSERT_TRUE(common && history);
    auto* lamp = qobject_cast<QPushButton*>(common->FindControl(QStringLiteral("btLamptest")));
    ASSERT_NE(lamp, nullptr);
    ASSERT_TRUE(lamp->isEnabled());
    auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(toolBar, nullptr);
    QWidget* readButton = toolBar->widgetForAction(qobject_cast<QAction*>(window.WindowControl("tbtnRead")));
    ASSERT_NE(readButton, nullptr);

    // 1 KB: fifteen line groups from row 5 on, then the group of rows 1 to 4.
    const Rows rows = hexrec::Rows(64);
    const QString path = writeHex(rows);
    std::vector<std::string> flash{"BL", "EE"};
    for (int r = 4; r < 64; r += 4) flash.push_back(hexrec::Group(r, Slice(rows, r, r + 4)));
    flash.push_back(hexrec::Group(0, Slice(rows, 0, 4)));

    // A press and release of the widget's middle, as events waiting to be handled.
    struct TClick {
        QWidget* Target;
        QPointF At;
        QPointF Global;
        void Post() const {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(Target, new QMouseEvent(type, At, Global, Qt::LeftButton,
                                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                     : Qt::NoButton,
                                                                    Qt::NoModifier));
        }
    };
    const auto clickOf = [](QWidget* target) {
        const QPointF at = QRectF(target->rect()).center();
        return TClick{target, at, target->mapToGlobal(at)};
    };
    const TClick lampClick = clickOf(lamp);
    const TClick readClick = clickOf(readButton);

    // Once the device has the second line group, clicks are posted from its side.
    DeviceEmulator& device = rig.Emulator();
    std::atomic<bool> postedMidFlash{false};
    std::thread clicker([&] {
        const bool secondGroup = device.WaitFor([](const std::vector<DeviceEmulator::FrameRecord>& frames) {
            return std::count_if(frames.begin(), frames.end(), [](const DeviceEmulator::FrameRecord& f) {
                       return f.dir == DeviceEmulator::FrameRecord::Dir::In && f.command.rfind("W", 0) == 0;
                   }) >= 2;
        }, 60s);
        if (!secondGroup) return;
        lampClick.Post();
        readClick.Post();
        postedMidFlash = !device.Panel().boot.completed;
    });

    // In the final wait (the device has the group of rows 1 to 4), once the window has applied
    // everything queued before it: every command, once more.
    int progressAtFinalClicks = -1;
    QStringList enabledInFinalWait;
    WhenTrue([&] { return device.Panel().boot.completed && window.OutArray()->PendingCount() == 0; },
             [&] {
                 progressAtFinalClicks = progress(rig)->value();
                 if (lamp->isEnabled()) enabledInFinalWait << lamp->objectName();
                 lamp->click();
                 for (const char* name : {"tbtnRead", "tbtnReadAll", "tbtnWrite", "tbtnWriteAll"}) {
                     auto* action = qobject_cast<QAction*>(window.WindowControl(QString::fromLatin1(name)));
                     if (action->isEnabled()) enabledInFinalWait << action->objectName();
                     action->trigger();
                 }
                 for (const char* name : {"btnBackward", "Button2", "btnClear"}) {
                     auto* button = qobject_cast<QAbstractButton*>(history->FindControl(QString::fromLatin1(name)));
                     if (button->isEnabled()) enabledInFinalWait << button->objectName();
                     button->click();
                 }
             },
             60s);
    const TAnswers answers = start(rig, path, 60s, [&] { readClick.Post(); });
    clicker.join();
    // The flash is over: the lamp-test button is as it was before it.
    EXPECT_TRUE(lamp->isEnabled());
    EXPECT_TRUE(postedMidFlash);
    EXPECT_GE(progressAtFinalClicks, 0);
    EXPECT_LT(progressAtFinalClicks, progress(rig)->maximum());
    EXPECT_TRUE(enabledInFinalWait.isEmpty()) << enabledInFinalWait.join(QLatin1Char(' ')).toStdString();

    EXPECT_TRUE(WaitUntil([&] { return !window.Connected(); }, 30s));
    delete answers.Box.data();
    delete answers.Exit.data();
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
    // The read clicked as the flash began, then the flash's frames and nothing else but the
    // exit sequence of the disconnect that ends the connection.
    auto commands = device.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "rb");
    commands.pop_back();
    const auto flashStart = std::find(commands.begin(), commands.end(), "BL");
    EXPECT_NE(flashStart, commands.begin()) << "the read clicked as the flash began did not run";
    EXPECT_EQ(std::vector<std::string>(flashStart, commands.end()), flash);
    const BootState boot = device.Panel().boot;
    EXPECT_TRUE(boot.completed);
    EXPECT_EQ(boot.Image(), Flat(rows));
}

class RefusedFileTest : public EngineeringFlashTest, public ::testing::WithParamInterface<hexrec::BadImage> {};

TEST_P(RefusedFileTest, SendsNothingAndKeepsTheConnection) {
    const hexrec::BadImage& bad = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Connect(2);
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }));
    // Should the command end the connection after all, its exit-mode window must not hang the test.
    const TAnswers answers = start(rig, writeLines(bad.lines));
    delete answers.Box.data();

    // Not a frame reached the device: no "BL", no "EE", no line group.
    EXPECT_EQ(rig.Emulator().Commands(), std::vector<std::string>{});
    EXPECT_EQ(rig.Emulator().Panel().boot.eraseCount, 0);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(captions_.value(0), QStringLiteral("Ошибка"));
    if (bad.faultIndex >= 0) {
        EXPECT_TRUE(messages_[0].contains(QStringLiteral("Строка %1: ").arg(bad.faultIndex + 1))) << messages_[0].toStdString();
    }
    // The device keeps its firmware and the connection stays usable.
    ASSERT_TRUE(rig.Window().Connected() && rig.Window().Controller());
    EXPECT_FALSE(rig.Window().Controller()->PollSuspended.load());
    EXPECT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadClick));
    delete answers.Exit.data();
}

INSTANTIATE_TEST_SUITE_P(EngineeringFlash, RefusedFileTest, ::testing::ValuesIn(hexrec::BadImages(false)),
                         [](const auto& info) { return std::string(info.param.name); });

// Files whose records the viewer places by their addresses but the offered update's boot loader
// could not number (8-byte records, a first record at 0010, 4 bytes at offset 8): the panel
// receives the viewer's rows as they stand, "FF" wherever the file gives no byte.
class PlacedFileTest : public EngineeringFlashTest, public ::testing::WithParamInterface<hexrec::BadImage> {};

TEST_P(PlacedFileTest, FlashesTheViewersRows) {
    const hexrec::BadImage& file = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Connect(2);
    const Rows rows = hexrec::Placed(file.lines);
    ASSERT_EQ(rows.size(), 6u);
    const auto commands = run(rig, writeLines(file.lines));

    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(rig.LogLines().contains(WriteError));
    // Row 5's group carries rows 5 and 6 (rows 7 and 8 are in the table but empty); the group of
    // rows 1 to 4 goes last.
    EXPECT_EQ(commands, (std::vector<std::string>{"BL", "EE", hexrec::Group(4, Slice(rows, 4, 6)),
                                                  hexrec::Group(0, Slice(rows, 0, 4))}));
    const BootState boot = rig.Emulator().Panel().boot;
    EXPECT_TRUE(boot.completed);
    EXPECT_EQ(boot.Image(), Flat(rows));
}

INSTANTIATE_TEST_SUITE_P(EngineeringFlash, PlacedFileTest, ::testing::ValuesIn(hexrec::BadImages(true)),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
