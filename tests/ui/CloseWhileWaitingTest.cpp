// A close of the main window while its thread waits for a box that a command opened: the worker
// waits for the box and still uses the connection, so the close waits too and runs once the box
// is answered, also when a disconnect is waiting for that worker to end.
#include "guisupport/MainWindowRig.h"

#include "engine/MainThread.h"
#include "engine/UiCalls.h"
#include "ui/FormMain.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Waits without letting any event run, so that nothing the worker waits for is served.
bool WaitWithoutEvents(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QThread::msleep(1);
    }
    return true;
}

struct BoxCase {
    const char* name;
    bool disconnectWaits;  // the box opens while a disconnect waits for the worker
    QString word;          // the line that says what the close waits for
};

class CloseWhileACommandsBoxIsOpen : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CloseWhileACommandsBoxIsOpen, WaitsForTheBoxAndThenCloses) {
    const BoxCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Connect(2);
    TformMain& window = rig.Window();
    // A programming code equal to the code of an empty row: the codes writer refuses the page in
    // a box and waits until it is answered.
    TformIncl* codes = window.PageByName(QStringLiteral("formCodes"));
    ASSERT_NE(codes, nullptr);
    window.ShowPage(codes);
    qobject_cast<QLineEdit*>(codes->FindControl(QStringLiteral("meMCode")))->setText(QStringLiteral("0001"));
    ASSERT_TRUE(WaitUntil([&] { return window.MainThread() && window.MainThread()->Idle(); }));

    QString caption;
    bool closedAtOnce = true;
    AnswerNextModal("QMessageBox", [&](QWidget* box) {
        caption = box->windowTitle();
        closedAtOnce = window.close();
        static_cast<QMessageBox*>(box)->accept();
    }, 30s);
    AnswerNextModal("TformExitMessage", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, 60s);
    window.tbtnWriteClick();
    if (c.disconnectWaits) {
        // The worker's first call onto this thread is the busy state's cursor; once it has run,
        // the writer has started and its next call (the page's values) waits. The disconnect's
        // wait for the worker serves that call and then opens the box.
        TUiCalls& calls = *window.UiCalls();
        ASSERT_TRUE(WaitWithoutEvents([&] { return calls.PendingCount() > 0; }));
        // That call alone: the writer's next ones are for the disconnect's wait to serve.
        ASSERT_TRUE(calls.ServeOne());
        ASSERT_TRUE(WaitWithoutEvents([&] { return calls.PendingCount() > 0; }));
        window.tbtnDisconnectClick();
        EXPECT_FALSE(window.Connected());
    }

    EXPECT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 30s));
    EXPECT_EQ(caption, QStringLiteral("Внимание! \"Коды\" не записаны."));
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(window.Connected());
    EXPECT_EQ(rig.LogLines().filter(c.word).size(), 1) << rig.LogLines().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, CloseWhileACommandsBoxIsOpen,
    ::testing::Values(BoxCase{"WorkerWaitsForTheBox", false,
                              QStringLiteral("Программа будет закрыта, когда будет закрыто окно сообщения.")},
                      BoxCase{"DisconnectWaitsForTheWorker", true,
                              QStringLiteral("Программа будет закрыта, когда закончится отключение.")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
