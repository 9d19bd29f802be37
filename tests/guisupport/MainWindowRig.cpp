/*
 * Drives the real main window in tests: the window is built in a temporary configuration home,
 * beside a device emulator whose terminal serves as the port. Modal dialogs are answered by timers
 * that poll the top-level widgets, and waits pump the event loop. Connect and Disconnect first arm
 * answers for the dialogs a tool-button click opens, then click. Teardown goes update windows,
 * disconnect, window, emulator.
 */
#include "guisupport/MainWindowRig.h"

#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "pages/PageFactory.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"
#include "update/FirmwareImage.h"
#include "update/UpdateWindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include <memory>
#include <stdexcept>

#ifndef TORVIX_SOURCE_DIR
#error "TORVIX_SOURCE_DIR must name the source tree"
#endif

// The timer is a child of the application object, so it outlives the caller. Every 5 ms it checks
// the condition; on the first true, or past the deadline, it stops and deletes itself later, and
// the action runs only on true. The returned pointer is left dangling once that deletion happens.
QTimer* WhenTrue(std::function<bool()> condition, std::function<void()> action, std::chrono::milliseconds timeout) {
    auto* timer = new QTimer(qApp);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, action, deadline] {
        const bool now = condition();
        if (now || std::chrono::steady_clock::now() > deadline) {
            timer->stop();
            timer->deleteLater();
        }
        if (now) action();
    });
    timer->start(5);
    return timer;
}

QTimer* AnswerNextModal(const char* className, std::function<void(QWidget*)> answer, std::chrono::milliseconds timeout) {
    const QString wanted = QString::fromUtf8(className);
    // Shared so the condition and the action see the same widget. The QPointer goes null if the
    // widget is destroyed, and the action then does nothing.
    auto found = std::make_shared<QPointer<QWidget>>();
    return WhenTrue(
        [wanted, found] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits(wanted.toUtf8().constData()) && w->isModal()) {
                    *found = w;
                    return true;
                }
            return false;
        },
        [answer, found] {
            if (*found) answer(*found);
        },
        timeout);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // Past the deadline `done` is checked once more, so a condition that turned true at the
        // last moment still counts.
        if (std::chrono::steady_clock::now() > deadline) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

TMainWindowRig::TMainWindowRig(DeviceEmulator::Kind kind, bool startEmulator) {
    QtApp();
    configHome_ = std::make_unique<TempConfigHome>();
    QFile::copy(QStringLiteral(TORVIX_SOURCE_DIR "/resources/Messages.txt"), Folder() + QStringLiteral("Messages.txt"));
    emulator_ = std::make_unique<DeviceEmulator>(kind);
    if (startEmulator) emulator_->Start();
    window_ = std::make_unique<TformMain>(Folder(), &CreateSettingsPages);
    // The title is kept so SetFirmwareImages can restore it before it makes new update windows.
    windowTitle_ = window_->windowTitle();
    updateWindows_ = std::make_unique<TUpdateWindows>(*window_);
    window_->show();
}

TMainWindowRig::~TMainWindowRig() {
    // A window still connected disconnects at its end; a shown exit-mode window is answered. An
    // update window still shown would hold the disconnect: it goes first.
    updateWindows_.reset();
    if (window_ && window_->Connected()) Disconnect(false);
    window_.reset();
    emulator_.reset();
}

void TMainWindowRig::Restart() {
    // Same order as the destructor, but the emulator and configuration home stay, so the new
    // window starts on the same folder and device.
    updateWindows_.reset();
    if (window_->Connected()) Disconnect(false);
    window_.reset();
    window_ = std::make_unique<TformMain>(Folder(), &CreateSettingsPages);
    windowTitle_ = window_->windowTitle();
    updateWindows_ = std::make_unique<TUpdateWindows>(*window_);
    window_->show();
}

void TMainWindowRig::SetFirmwareImages(const TFirmwareImage& panelImage, const TFirmwareImage& moduleImage) {
    updateWindows_.reset();
    window_->setWindowTitle(windowTitle_);
    updateWindows_ = std::make_unique<TUpdateWindows>(*window_, panelImage, moduleImage);
}

void TMainWindowRig::Connect(int linkType, const QString& objectNumber, const QString& rs485Number,
                             const QString& key, const QString& moduleKey, bool waitConnected) {
    const QString port = QString::fromStdString(emulator_->SlavePath());
    // The connect dialog's answer is armed inside the link-type answer, before that dialog is
    // accepted, so it is already polling when the next dialog shows.
    AnswerNextModal("TformConnectionType", [=](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("rbType%1").arg(linkType))->setChecked(true);
        AnswerNextModal("TdlgConnect", [=](QWidget* d) {
            d->findChild<QComboBox*>(QStringLiteral("ComPorts"))->setEditText(port);
            // Link type 1 takes the RS-485 number as the object number and the module key as the
            // key.
            d->findChild<QLineEdit*>(QStringLiteral("etObjN"))->setText(linkType == 1 ? rs485Number : objectNumber);
            d->findChild<QLineEdit*>(QStringLiteral("etRS485Num"))->setText(rs485Number);
            d->findChild<QLineEdit*>(QStringLiteral("meMasterKey"))->setText(linkType == 1 ? moduleKey : key);
            d->findChild<QLineEdit*>(QStringLiteral("meMasterKeyRS485"))->setText(moduleKey);
            static_cast<QDialog*>(d)->accept();
        });
        static_cast<QDialog*>(w)->accept();
    });
    window_->tbtnConnectClick();
    // The connection counts as up once the disconnect action is enabled; otherwise this throws.
    if (waitConnected && !WaitUntil([this] { return ActionEnabled("tbtnDisconnect"); }))
        throw std::runtime_error("the connection did not come up");
}

void TMainWindowRig::Disconnect(bool grand) {
    // The exit-mode answer polls for up to 10 s.
    QPointer<QTimer> answer = AnswerNextModal("TformExitMessage", [grand](QWidget* w) {
        w->findChild<QRadioButton*>(grand ? QStringLiteral("rbGrand") : QStringLiteral("rbSky"))->setChecked(true);
        static_cast<QDialog*>(w)->accept();
    }, std::chrono::seconds(10));
    window_->tbtnDisconnectClick();
    // If the answer timer still exists after the click, it is deleted, so it cannot answer a later
    // exit-mode window.
    delete answer.data();
}

// Waits for the worker to go idle, runs the command, then waits until the worker's command is back
// to wcIdle and the output queue is empty. Returns false if either wait times out.
bool TMainWindowRig::RunPageCommand(void (TformMain::*command)(), std::chrono::milliseconds timeout) {
    TformMain& w = *window_;
    // The worker takes commands once it has entered its loop after the connect.
    if (!WaitUntil([&] { return w.MainThread() && w.MainThread()->Idle(); }, timeout)) return false;
    (w.*command)();
    return WaitUntil([&] {
        return w.MainThread() && w.MainThread()->Command.load() == wcIdle && w.OutArray()->PendingCount() == 0;
    }, timeout);
}

QAction* TMainWindowRig::Action(const char* name) {
    return qobject_cast<QAction*>(window_->WindowControl(QString::fromUtf8(name)));
}

bool TMainWindowRig::ActionEnabled(const char* name) {
    QAction* a = Action(name);
    return a && a->isEnabled();
}

QStringList TMainWindowRig::LogLines() {
    // Empty lines are dropped.
    return window_->LogPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
