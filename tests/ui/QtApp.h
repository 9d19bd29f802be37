#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

// The one QApplication of the ui tests, created on first use (offscreen unless the
// environment says otherwise).
inline QApplication& QtApp()
{
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Put first among a fixture's members: the application then exists before any widget member.
struct WithQtApp {
    WithQtApp() { QtApp(); }
};

// Points XDG_CONFIG_HOME at a fresh temporary folder for the lifetime of the object, so the
// per-user key file of the key protection lives there.
class TempConfigHome {
public:
    TempConfigHome() : old_(qgetenv("XDG_CONFIG_HOME")), had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    ~TempConfigHome()
    {
        if (had_)
            qputenv("XDG_CONFIG_HOME", old_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool had_;
};
