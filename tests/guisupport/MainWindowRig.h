#pragma once

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

#include "support/DeviceEmulator.h"

class QAction;
class QDialog;
class QWidget;
class TformMain;
class TempConfigHome;
class TFirmwareImage;
class TUpdateWindows;

class QTimer;
// Runs `action` once, as soon as `condition` holds (checked every few milliseconds while an
// event loop runs, also one nested in a wait or a modal window); nothing once `timeout` has
// passed. Deleting the returned timer withdraws it.
QTimer* WhenTrue(std::function<bool()> condition, std::function<void()> action,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Answers the next modal window of the class that opens (checked every few milliseconds while
// an event loop runs); `answer` fills its fields and closes it. Deleting the returned timer
// withdraws the answer.
QTimer* AnswerNextModal(const char* className, std::function<void(QWidget*)> answer,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Processes events until `done()` holds or the deadline passes; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The real main window in a temporary program folder (with Messages.txt beside it and the key
// file in a temporary config home), and a device emulator on a pseudo-terminal.
class TMainWindowRig {
public:
    explicit TMainWindowRig(DeviceEmulator::Kind kind = DeviceEmulator::Kind::Panel, bool startEmulator = true);
    ~TMainWindowRig();

    TformMain& Window() { return *window_; }
    // The firmware-update windows of the window (created with it, with the embedded images).
    TUpdateWindows& UpdateWindows() { return *updateWindows_; }
    // Recreates the firmware-update windows with these images in place of the embedded ones
    // (the window's title is first set back to its own).
    void SetFirmwareImages(const TFirmwareImage& panelImage, const TFirmwareImage& moduleImage);
    DeviceEmulator& Emulator() { return *emulator_; }
    QString Folder() const { return folder_.path() + QLatin1Char('/'); }

    // Connects through both dialogs as a user would: link type 1, 2 or 3, the emulator's port,
    // the given object / RS-485 numbers and keys. Waits until the post-connect layout has run
    // (the disconnect button is enabled) when `waitConnected`.
    void Connect(int linkType, const QString& objectNumber = QStringLiteral("0001"),
                 const QString& rs485Number = QStringLiteral("000A"), const QString& key = QStringLiteral("9471"),
                 const QString& moduleKey = QStringLiteral("9471"), bool waitConnected = true);
    // Disconnects; a shown exit-mode window is answered with the grand-panel choice or not.
    void Disconnect(bool grand = false);

    // The window's action of that name (a page command, say); nullptr when there is none.
    QAction* Action(const char* name);
    bool ActionEnabled(const char* name);
    // Presses a page command of the window (e.g. &TformMain::tbtnReadClick) once the worker
    // takes commands, and waits until it has run and every value it queued reached the page.
    // False when that did not happen within `timeout`.
    bool RunPageCommand(void (TformMain::*command)(), std::chrono::milliseconds timeout = std::chrono::seconds(30));
    QStringList LogLines();
    // Recreates the window from the same folder (values saved at the old one's end).
    void Restart();

private:
    std::unique_ptr<TempConfigHome> configHome_;
    QTemporaryDir folder_;
    std::unique_ptr<DeviceEmulator> emulator_;
    std::unique_ptr<TformMain> window_;
    QString windowTitle_;
    std::unique_ptr<TUpdateWindows> updateWindows_;
};
