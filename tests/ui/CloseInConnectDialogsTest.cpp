// A close of the main window handled while the connect command's dialogs run their event loops:
// it is queued with a dialog's OK, so that it is handled just before the OK. The connect then
// opens nothing, and the close runs once the connect command has ended.
#include "guisupport/MainWindowRig.h"

#include "link/XComm.h"
#include "ui/FormMain.h"
#include "ui/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

using namespace std::chrono_literals;

namespace {

struct DialogCase {
    const char* name;
    bool connectDialog;  // the close comes with the OK of the connection dialog, else of the link-type dialog
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class CloseWithAConnectDialogsOk : public ::testing::TestWithParam<DialogCase> {};

TEST_P(CloseWithAConnectDialogsOk, OpensNoPortAndClosesTheWindow) {
    const DialogCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    TformMain& window = rig.Window();
    ASSERT_TRUE(window.isVisible());
    const QString port = QString::fromStdString(rig.Emulator().SlavePath());

    // The close first, then the OK, both waiting for the dialog's event loop to handle them.
    const auto closeWithOk = [&window](QWidget* dialog) {
        QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
        QMetaObject::invokeMethod(static_cast<QDialog*>(dialog), &QDialog::accept, Qt::QueuedConnection);
    };
    bool connectDialogShown = false;
    QPointer<QTimer> connectAnswer;
    QPointer<QTimer> typeAnswer = AnswerNextModal("TformConnectionType", [&](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("rbType2"))->setChecked(true);
        // Answered in both cases, so that a connect going on after the close shows in a port
        // opened rather than in a dialog that nobody closes.
        connectAnswer = AnswerNextModal("TdlgConnect", [&](QWidget* d) {
            connectDialogShown = true;
            d->findChild<QComboBox*>(QStringLiteral("ComPorts"))->setEditText(port);
            if (c.connectDialog)
                closeWithOk(d);
            else
                static_cast<QDialog*>(d)->accept();
        }, 10s);
        if (c.connectDialog)
            static_cast<QDialog*>(w)->accept();
        else
            closeWithOk(w);
    }, 10s);
    window.tbtnConnectClick();

    // Nothing was opened: no port, no worker, not a frame on the line.
    EXPECT_FALSE(window.Connected());
    EXPECT_EQ(window.Controller(), nullptr);
    EXPECT_EQ(window.MainThread(), nullptr);
    EXPECT_EQ(connectDialogShown, c.connectDialog);
    // The close was not lost: it runs once the connect command has ended, and no window of the
    // program stays open, so the program ends.
    EXPECT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 10s));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_TRUE(rig.Emulator().ReceivedFrames().empty());
    EXPECT_FALSE(window.Connected());
    // The port is not held: it opens, exclusively, for whoever wants it next.
    TXComm next;
    next.SetDeviceName(port.toStdString());
    EXPECT_NO_THROW(next.Open());
    if (next.Opened()) next.Close();
    EXPECT_EQ(rig.LogLines().filter(QStringLiteral("Программа будет закрыта")).size(), 1)
        << rig.LogLines().join(u'\n').toStdString();
    // The close wrote current.ini with what the dialogs held.
    const TIniFile ini(rig.Folder() + QStringLiteral("current.ini"));
    ASSERT_TRUE(ini.ReadWhole());
    EXPECT_EQ(ini.ReadString(QStringLiteral("ConnectType"), QStringLiteral("2"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Connect"), QStringLiteral("ComPort"), QString()),
              c.connectDialog ? port : QString());
    delete connectAnswer.data();
    delete typeAnswer.data();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, CloseWithAConnectDialogsOk,
                         ::testing::Values(DialogCase{"WithTheLinkTypeDialogsOk", false},
                                           DialogCase{"WithTheConnectionDialogsOk", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
