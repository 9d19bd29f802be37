// The real main window, offscreen, against the device emulator.
#include "guisupport/FileNames.h"
#include "guisupport/MainWindowRig.h"
#include "guisupport/PipeRescue.h"

#include "engine/Controller.h"
#include "engine/FirmwareVersion.h"
#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "ui/IniFile.h"
#include "ui/KeyProtection.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"
#include "ui/QtTranslation.h"
#include "guisupport/TextRoom.h"
#include "link/XComm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSet>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTranslator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <limits>
#include <optional>
#include <ostream>
#include <thread>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

QStringList treeTexts(TformMain& w) {
    auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(0);
    return texts;
}

std::vector<std::string> framesAfter(DeviceEmulator& emu, size_t from) {
    const auto frames = emu.ReceivedFrames();
    return std::vector<std::string>(frames.begin() + static_cast<long>(std::min(from, frames.size())), frames.end());
}

QString answerMessageBox(QString* text) {
    AnswerNextModal("QMessageBox", [text](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        *text = box->text();
        box->accept();
    });
    return {};
}


QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The temporary files of the program's writes left in a folder.
QStringList leftoverWrites(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.torvix-tmp-*")}, QDir::Files | QDir::Hidden);
}

// A file size limit for this process, as a nearly full disk sets one: a write past `bytes`
// fails (SIGXFSZ ignored, so the write returns an error instead of ending the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool Active() const { return active_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool active_ = false;
};
} // namespace

TEST(MainWindow, FirstStartWithoutIniFiles) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Программа настройки RS485 и Torvix v 2.0.045"));
    EXPECT_EQ(treeTexts(w), (QStringList{"Общие", "Параметры шлейфов", "Настройки разделов", "Шлейфы", "Коды"}));
    ASSERT_NE(w.CurrentPage(), nullptr);
    EXPECT_EQ(w.CurrentPage()->objectName(), QStringLiteral("formCommon"));
    EXPECT_TRUE(w.CurrentPage()->isVisible());
    EXPECT_FALSE(qobject_cast<QMenu*>(w.WindowControl(QStringLiteral("N4")))->menuAction()->isVisible());
    EXPECT_FALSE(qobject_cast<QProgressBar*>(w.WindowControl(QStringLiteral("RzProgressBar1")))->isVisible());
    EXPECT_TRUE(rig.ActionEnabled("tbtnConnect"));
    for (const char* name : {"tbtnDisconnect", "tbtnRead", "tbtnReadAll", "tbtnWrite", "tbtnWriteAll", "tbtnDefault",
                             "tbtnDefaultAll", "mnuDisconnect", "N1", "N2"})
        EXPECT_FALSE(rig.ActionEnabled(name)) << name;
    EXPECT_EQ(FirmwareMajor, 999);
    EXPECT_EQ(FirmwareMinor, 999);
    EXPECT_EQ(w.Pages().size(), 7);
    const std::pair<const char*, const char*> hints[] = {
        {"tbtnConnect", "Подключиться"}, {"tbtnDisconnect", "Отключиться"},
        {"tbtnRead", "Прочитать настройки с данной страницы"}, {"tbtnReadAll", "Прочитать все настройки"},
        {"tbtnWrite", "Записать настройки с данной страницы"}, {"tbtnWriteAll", "Записать все настройки"},
        {"tbtnDefault", "Настройки по умолчанию на данной странице"}, {"tbtnDefaultAll", "Все настройки по умолчанию"}};
    for (const auto& [name, hint] : hints) {
        auto* action = qobject_cast<QAction*>(w.WindowControl(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(hint)) << name;
        EXPECT_TRUE(action->statusTip().isEmpty()) << name;  // the status bar keeps its panels
        EXPECT_FALSE(action->icon().isNull()) << name;
    }
}

TEST(MainWindow, TreeNodesShowTheirPages) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
    const std::pair<int, const char*> cases[] = {{3, "formACPs"}, {1, "formZones"}, {2, "formPartitions"},
                                                 {4, "formCodes"}, {0, "formCommon"}};
    for (const auto& [node, page] : cases) {
        TformIncl* previous = w.CurrentPage();
        tree->setCurrentItem(tree->topLevelItem(node));
        EXPECT_EQ(w.CurrentPage()->objectName(), QString::fromUtf8(page));
        EXPECT_TRUE(w.CurrentPage()->isVisible());
        EXPECT_FALSE(previous->isVisible()) << page;  // the page shown before is hidden
    }
}

TEST(MainWindow, ServicePhraseRevealsTheServiceMenuOnlyWhenItMatchesExactly) {
    struct Case {
        const char* phrase;
        const char* stored;
        bool shown;
    };
    const Case cases[] = {{"Service-42", "Service-42", true}, {"Service-42", "service-42", false},
                          {"", "", false}, {"", "anything", false}};
    for (const Case& c : cases) {
        TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
        rig.Window().close();  // its current.ini is written now, not over ours below
        {
            TIniFile install(rig.Folder() + "install.ini");
            install.WriteString("Install", "ServicePhrase", QString::fromUtf8(c.phrase));
            ASSERT_TRUE(install.UpdateFile());
            TIniFile current(rig.Folder() + "current.ini");
            current.WriteString("Update", "UpdatePanelVersion", QString::fromUtf8(c.stored));
            ASSERT_TRUE(current.UpdateFile());
        }
        rig.Restart();
        TformMain& w = rig.Window();
        EXPECT_EQ(qobject_cast<QMenu*>(w.WindowControl("N4"))->menuAction()->isVisible(), c.shown) << c.stored;
        EXPECT_EQ(qobject_cast<QProgressBar*>(w.WindowControl("RzProgressBar1"))->isVisible(), c.shown) << c.stored;
    }
}

struct LinkCase {
    const char* name;
    DeviceEmulator::Kind kind;
    int linkType;
    bool grand;  // exit-mode answer for a panel reached directly
    std::vector<std::string> connectFrames;
    std::vector<std::string> exitFrames;
    const char* version;
};

class MainWindowLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(MainWindowLink, ConnectsThroughTheDialogsAndDisconnectsWithTheExitSequence) {
    const LinkCase& c = GetParam();
    TMainWindowRig rig(c.kind);
    TformMain& w = rig.Window();
    rig.Connect(c.linkType);

    EXPECT_THAT(rig.Emulator().ReceivedFrames(), ElementsAreArray(c.connectFrames));
    EXPECT_FALSE(rig.ActionEnabled("tbtnConnect"));
    EXPECT_FALSE(rig.ActionEnabled("mnuConnect"));
    EXPECT_TRUE(rig.ActionEnabled("tbtnRead"));
    EXPECT_EQ(w.StatusText(0), QString::fromStdString(rig.Emulator().SlavePath()));
    ASSERT_TRUE(WaitUntil([&] { return w.StatusText(1) == QString::fromUtf8(c.version); }));
    // The traffic reaches the log pane as stamped request and answer lines.
    ASSERT_TRUE(WaitUntil([&] { return rig.LogLines().filter("@com->: ").size() >= 1; }));
    EXPECT_FALSE(rig.LogLines().filter("#com<-: ").isEmpty());
    EXPECT_EQ(treeTexts(w).size(), c.kind == DeviceEmulator::Kind::Module ? 3 : 5);

    const size_t before = rig.Emulator().ReceivedFrames().size();
    rig.Disconnect(c.grand);
    EXPECT_THAT(framesAfter(rig.Emulator(), before), ElementsAreArray(c.exitFrames));
    EXPECT_FALSE(w.Connected());
    EXPECT_TRUE(rig.ActionEnabled("tbtnConnect"));
    EXPECT_FALSE(rig.ActionEnabled("tbtnDisconnect"));
    EXPECT_FALSE(rig.ActionEnabled("tbtnRead"));
    EXPECT_EQ(w.StatusText(0), QString());
    EXPECT_EQ(w.StatusText(1), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Links, MainWindowLink,
    ::testing::Values(
        LinkCase{"PanelSky", DeviceEmulator::Kind::Panel, 2, false, {"%0001m=0", "+0001v"}, {"+0001rb"},
                 "VER Torvix 000.038"},
        LinkCase{"PanelGrand", DeviceEmulator::Kind::Panel, 2, true, {"%0001m=0", "+0001v"}, {"+0001m=1", "%0001rb"},
                 "VER Torvix 000.038"},
        LinkCase{"Module", DeviceEmulator::Kind::Module, 1, false, {"%000Am=0", "+000Asp", "+000Av"}, {"+000Aqt"},
                 "VER RS485 100.005"},
        LinkCase{"PanelBehindModule", DeviceEmulator::Kind::PanelBehindModule, 3, false,
                 {"%000Am=0", "+000Asp", "+000Av", "+000AM=1", "%0001m=0", "+0001v"},
                 {"+0001rb", "+000AM=0", "+000Aqt"}, "VER Torvix 000.038"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindow, PortThatDoesNotExistShowsTheErrorBox) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    QString text;
    AnswerNextModal("TformConnectionType", [&](QWidget* w) {
        AnswerNextModal("TdlgConnect", [&](QWidget* d) {
            d->findChild<QComboBox*>("ComPorts")->setEditText("/dev/ttyNoSuchPort9");
            answerMessageBox(&text);
            static_cast<QDialog*>(d)->accept();
        });
        static_cast<QDialog*>(w)->accept();
    });
    rig.Window().tbtnConnectClick();
    // A port that is missing gets the message alone, without the note on the device's group.
    EXPECT_EQ(text, QStringLiteral("Ошибка при открытии Com порта! Cannot open device /dev/ttyNoSuchPort9"));
    EXPECT_FALSE(rig.Window().Connected());
    EXPECT_TRUE(rig.ActionEnabled("tbtnConnect"));
    EXPECT_EQ(rig.Window().StatusText(0), QStringLiteral("Com-порт:"));
}

TEST(MainWindow, CancelInEitherDialogOpensNothing) {
    for (const bool cancelFirst : {true, false}) {
        TMainWindowRig rig;
        AnswerNextModal("TformConnectionType", [&](QWidget* w) {
            w->findChild<QRadioButton*>("rbType1")->setChecked(true);
            if (cancelFirst) {
                static_cast<QDialog*>(w)->done(QDialog::Rejected);
                return;
            }
            AnswerNextModal("TdlgConnect", [&](QWidget* d) {
                d->findChild<QComboBox*>("ComPorts")->setEditText(QString::fromStdString(rig.Emulator().SlavePath()));
                static_cast<QDialog*>(d)->reject();
            });
            static_cast<QDialog*>(w)->accept();
        });
        rig.Window().tbtnConnectClick();
        EXPECT_FALSE(rig.Window().Connected());
        EXPECT_TRUE(rig.Emulator().ReceivedFrames().empty());
        rig.Restart();  // writes current.ini
        TIniFile ini(rig.Folder() + "current.ini");
        // The link-type dialog's state is kept in both cases; the connection dialog's only
        // when it was loaded.
        EXPECT_EQ(ini.ReadString("ConnectType", "1", ""), "1") << cancelFirst;
        EXPECT_EQ(ini.SectionExists("Connect"), !cancelFirst);
    }
}

TEST(MainWindow, ClosingWhileConnectedWritesCurrentIniThenRunsTheExitSequence) {
    TMainWindowRig rig;
    rig.Connect(2);
    const size_t before = rig.Emulator().ReceivedFrames().size();
    QPointer<QTimer> answer = AnswerNextModal("TformExitMessage", [&](QWidget* w) {
        // The settings are on disk before the exit sequence starts.
        EXPECT_TRUE(QFileInfo::exists(rig.Folder() + "current.ini"));
        static_cast<QDialog*>(w)->accept();
    });
    rig.Window().close();
    delete answer.data();
    EXPECT_THAT(framesAfter(rig.Emulator(), before), ElementsAre("+0001rb"));
    EXPECT_FALSE(rig.Window().Connected());
}

TEST(MainWindow, ClosingTheWindowWhileTheExitModeWindowIsOpenEndsOneDisconnect) {
    TMainWindowRig rig;
    rig.Connect(2);
    const size_t before = rig.Emulator().ReceivedFrames().size();
    // A second exit-mode window would be the sign of a second disconnect under the first; it is
    // refused so that the first can go on.
    QSet<QWidget*> exitWindows;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("TformExitMessage") && !exitWindows.isEmpty() &&
                !exitWindows.contains(w)) {
                exitWindows.insert(w);
                static_cast<QDialog*>(w)->done(QDialog::Rejected);
            }
    });
    watch.start(5);
    QPointer<QTimer> answer = AnswerNextModal("TformExitMessage", [&](QWidget* w) {
        exitWindows.insert(w);
        rig.Window().close();
        static_cast<QDialog*>(w)->accept();
    });
    rig.Window().tbtnDisconnectClick();
    watch.stop();
    delete answer.data();
    EXPECT_EQ(exitWindows.size(), 1);
    EXPECT_THAT(framesAfter(rig.Emulator(), before), ElementsAre("+0001rb"));
    EXPECT_FALSE(rig.Window().Connected());
    EXPECT_TRUE(rig.ActionEnabled("tbtnConnect"));
}

TEST(MainWindow, ClosingWhileStillLoggingInStopsTheWorkerCleanly) {
    TMainWindowRig rig;
    rig.Emulator().SetSilent(true);
    rig.Connect(2, "0001", "000A", "1234", "9471", false);
    ASSERT_TRUE(rig.Emulator().WaitForFrames(1, 2s));
    const auto started = std::chrono::steady_clock::now();
    rig.Window().close();
    EXPECT_FALSE(rig.Window().Connected());
    EXPECT_EQ(rig.Window().MainThread(), nullptr);
    // The login try under way runs out its time-out; every request after it would first have
    // to wait for the line to clear, and a stopped worker sends none of them.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_THAT(rig.Emulator().ReceivedFrames(), ElementsAre("+0001id=1234"));
}

// A disconnect while a page read runs: the read's end (its busy state over, its page commands
// enabled) comes before the disconnect puts the window back, so the page commands stay disabled
// until the next connection.
TEST(MainWindow, DisconnectDuringAReadLeavesThePageCommandsDisabled) {
    TMainWindowRig rig(DeviceEmulator::Kind::PanelBehindModule);
    rig.Connect(3);
    // The device answers nothing from "e" on, however long the disconnect takes to come.
    rig.Emulator().SetSilentFrom("e");
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }));
    rig.Window().tbtnReadClick();
    ASSERT_TRUE(WaitUntil([&] {
        const auto commands = rig.Emulator().Commands();
        return std::find(commands.begin(), commands.end(), "e") != commands.end();
    }));
    rig.Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().OutArray()->PendingCount() == 0; }));
    EXPECT_TRUE(rig.ActionEnabled("tbtnConnect"));
    for (const char* action : {"tbtnDisconnect", "tbtnRead", "tbtnReadAll", "tbtnWrite", "tbtnWriteAll", "tbtnDefault",
                               "tbtnDefaultAll", "mnuDisconnect"})
        EXPECT_FALSE(rig.ActionEnabled(action)) << action;
}

TEST(MainWindow, FailedLoginEndsInTheOrdinaryDisconnect) {
    TMainWindowRig rig;
    rig.Emulator().SetRefuseLogin(true);
    rig.Connect(2, "0001", "000A", "1234", "9471", false);
    ASSERT_TRUE(WaitUntil([&] { return !rig.Window().Connected(); }, 10s));
    EXPECT_TRUE(rig.ActionEnabled("tbtnConnect"));
    // No version was read: no exit-mode window and no exit command.
    EXPECT_THAT(rig.Emulator().ReceivedFrames(), ElementsAre("+0001id=1234"));
    // The log pane says that the connect failed and why, in one time-stamped line.
    const QStringList failed = rig.LogLines().filter(QStringLiteral("Подключение не выполнено"));
    ASSERT_EQ(failed.size(), 1) << rig.LogLines().join(u'\n').toStdString();
    EXPECT_TRUE(failed[0].endsWith(QStringLiteral(" Подключение не выполнено: Торвикс отверг мастер-ключ.")))
        << failed[0].toStdString();
}

// The window's own lines carry the date and time in front, like the traffic lines: the event
// table that could not be read at start, and the exit sequence's error on a line lost before
// the disconnect.
TEST(MainWindow, WindowsOwnLinesAreStampedLikeTheTrafficLines) {
    TMainWindowRig rig;
    rig.Window().close();
    ASSERT_TRUE(QFile::remove(rig.Folder() + "Messages.txt"));
    rig.Restart();
    rig.Connect(2);
    rig.Emulator().CloseLine();
    rig.Disconnect(true);
    // A stamp is what stands in front of a line's text; its digits vary, its form does not.
    const auto stampForm = [&rig](const QString& text) {
        const QStringList lines = rig.LogLines().filter(text);
        if (lines.size() != 1) return QStringLiteral("<%1 lines>").arg(lines.size());
        return lines.front().left(lines.front().indexOf(text)).replace(QRegularExpression(QStringLiteral("\\d")), QStringLiteral("0"));
    };
    const QString trafficStamp = stampForm(QStringLiteral("#com<-: +0001v"));
    ASSERT_FALSE(trafficStamp.isEmpty());
    for (const QString& text : {QStringLiteral("Не удалось прочитать таблицу событий Messages.txt: "),
                                QStringLiteral("Ошибка при отключении: ")}) {
        EXPECT_TRUE(WaitUntil([&] { return stampForm(text) == trafficStamp; })) << rig.LogLines().join(u'\n').toStdString();
    }
}

TEST(MainWindow, FailedWriteOfCurrentIniKeepsTheOldFileAndShowsTheMessage) {
    auto rig = std::make_unique<TMainWindowRig>(DeviceEmulator::Kind::Panel, false);
    const QString path = rig->Folder() + "current.ini";
    rig->Window().close();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Keep]\nValue=1\n");
    }
    rig->Restart();
    // Replace current.ini by a folder of that name: the rename of the new file must fail.
    // (As root, permissions do not stop a write.)
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    ASSERT_TRUE(before.contains("[Keep]"));
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + "/blocker"));
    QString text;
    answerMessageBox(&text);
    rig->Window().close();
    EXPECT_TRUE(text.contains("current.ini")) << text.toStdString();
    EXPECT_TRUE(QFileInfo(path).isDir());
    QDir(path).removeRecursively();
}

// A current.ini the user took the write permission from is kept as it is, permissions and all,
// and the message says why it was not written. (Root may write any file: the permission bits
// decide, not the right to write.)
TEST(MainWindow, WriteProtectedCurrentIniIsKeptAndTheMessageSaysSo) {
    auto rig = std::make_unique<TMainWindowRig>(DeviceEmulator::Kind::Panel, false);
    const QString path = rig->Folder() + "current.ini";
    rig->Window().close();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Keep]\nValue=1\n");
    }
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    rig->Restart();
    QString text;
    answerMessageBox(&text);
    rig->Window().close();
    EXPECT_EQ(text, QStringLiteral("Не удалось записать файл настроек current.ini: файл защищён от записи"));
    EXPECT_EQ(fileBytes(path), QByteArray("[Keep]\nValue=1\n"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_THAT(leftoverWrites(rig->Folder()), ElementsAre());
}

// A disk that fills while current.ini is written: the old file stays whole, the message names
// the file, and the cut-off temporary file is gone at once, not only at the next start.
TEST(MainWindow, CurrentIniWriteOnAFullDiskLeavesNoTemporaryFile) {
    auto rig = std::make_unique<TMainWindowRig>(DeviceEmulator::Kind::Panel, false);
    const QString path = rig->Folder() + "current.ini";
    rig->Window().close();
    const qint64 pagesSize = QFileInfo(path).size();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Keep]\nValue=1\n");
    }
    rig->Restart();
    // Room for windows.ini and a part of the pages, not for all of them.
    const rlim_t room = 1024;
    ASSERT_GT(pagesSize, static_cast<qint64>(room) * 2);
    QString text;
    answerMessageBox(&text);
    {
        FileSizeLimit limit(room);
        ASSERT_TRUE(limit.Active());
        rig->Window().close();
    }
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось записать файл настроек current.ini: "))) << text.toStdString();
    EXPECT_EQ(fileBytes(path), QByteArray("[Keep]\nValue=1\n"));
    EXPECT_THAT(leftoverWrites(rig->Folder()), ElementsAre());
}

TEST(MainWindow, StartRemovesOnlyTheProgramsOwnTemporaryFiles) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    rig.Window().close();  // current.ini and windows.ini are written now
    const QString folder = rig.Folder();
    {
        TIniFile current(folder + "current.ini");
        current.WriteString("formCommon", "etObjN", "0042");
        ASSERT_TRUE(current.UpdateFile());
    }
    // What a save cut short leaves: the file's name, the program's mark and six letters.
    const QStringList leftovers{"current.ini.torvix-tmp-AbCdEf", "windows.ini.torvix-tmp-qWeRtY"};
    // Anything else stays: a user's copies (also of six letters after the dot), other files,
    // other lengths, digits, another letter case.
    const QStringList others{"current.ini.backup",
                             "current.ini.before",
                             "windows.ini.backup",
                             "current.ini.AbCdEf",
                             "current.ini.torvix-tmp-AbCdE",
                             "current.ini.torvix-tmp-AbCdEfG",
                             "current.ini.torvix-tmp-AbC1Ef",
                             "Current.ini.torvix-tmp-AbCdEf",
                             "current.ini.TORVIX-TMP-AbCdEf",
                             "settings.ini.torvix-tmp-AbCdEf",
                             "Messages.txt.torvix-tmp-AbCdEf",
                             "xcurrent.ini.torvix-tmp-AbCdEf",
                             "current.ini.bak"};
    for (const QString& name : leftovers + others) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write("[formCommon]\netObjN=9999\n");
    }
    ASSERT_TRUE(QDir().mkpath(folder + "windows.ini.torvix-tmp-ZyXwVu"));  // a folder is not one of them

    rig.Restart();
    for (const QString& name : leftovers) EXPECT_FALSE(QFileInfo::exists(folder + name)) << name.toStdString();
    for (const QString& name : others) EXPECT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "windows.ini.torvix-tmp-ZyXwVu").isDir());
    EXPECT_TRUE(QFileInfo::exists(folder + "current.ini"));
    EXPECT_EQ(rig.Window().PageByName("formCommon")->FindControl("etObjN")->property("text").toString(), "0042");
}

// current.ini kept elsewhere through a link, under a short name and under one of 255 bytes: a
// save cut short leaves its temporary file beside that file, and the next start removes it
// there, and nothing else.
TEST(MainWindow, StartRemovesTheTemporaryFileBesideTheFileCurrentIniLinksTo) {
    for (const QString& name : {QStringLiteral("настройки.ini"), NameOfBytes(255, u'я')}) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir elsewhere;  // outlives the window, which writes current.ini at its end
        TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
        rig.Window().close();
        const QString folder = rig.Folder();
        const QString target = elsewhere.filePath(name);
        const QStringList users{"current.ini.backup", "current.ini.AbCdEf", "current.ini"};
        for (const QString& file : users + QStringList{name}) {
            QFile f(elsewhere.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
            f.write(file == name ? "[formCommon]\netObjN=0042\n" : "[formCommon]\netObjN=9999\n");
        }
        ASSERT_TRUE(QFile::remove(folder + "current.ini"));
        ASSERT_TRUE(QFile::link(target, folder + "current.ini"));
        ASSERT_TRUE(KillWriteMidway(folder + "current.ini"));
        QStringList kept = users;
        kept << name;
        kept.sort();
        ASSERT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).size(), kept.size() + 1);

        rig.Restart();
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
        EXPECT_TRUE(QFileInfo(folder + "current.ini").isSymLink());
        EXPECT_EQ(rig.Window().PageByName("formCommon")->FindControl("etObjN")->property("text").toString(), "0042");
    }
}

TEST(MainWindow, DrainTimerRunsOnlyWhileTheQueueHasWork) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    auto* timer = qobject_cast<QTimer*>(w.WindowControl("Timer1"));
    ASSERT_NE(timer, nullptr);
    // Nothing queued: the timer stops after its first drain and the window sleeps.
    EXPECT_TRUE(WaitUntil([&] { return !timer->isActive(); }, 5s));
    // A line the worker thread queues wakes it; once applied, the timer stops again.
    for (const QString& text : {QStringLiteral("Первая строка"), QStringLiteral("Вторая строка")}) {
        std::thread producer([&] { w.OutArray()->AddMemo(w.WindowControl("Memo1"), text, true, false); });
        producer.join();
        EXPECT_TRUE(WaitUntil([&] { return w.LogPane()->toPlainText().contains(text); }, 5s)) << text.toStdString();
        EXPECT_TRUE(WaitUntil([&] { return !timer->isActive(); }, 5s));
    }
}

TEST(MainWindow, LogPaneIsSavedInWindows1251WithCrLf) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    const QString file = rig.Folder() + "log.txt";
    ASSERT_TRUE(w.SaveLogFile(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);  // an empty log pane writes an empty file
    w.LogPane()->setPlainText(QStringLiteral("Связь\n#com<-: +0001v"));
    ASSERT_TRUE(w.SaveLogFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xD1\xE2\xFF\xE7\xFC\r\n#com<-: +0001v\r\n"));
    w.RzBitBtn1Click();
    EXPECT_TRUE(w.LogPane()->toPlainText().isEmpty());
}

TEST(MainWindow, SavingIntoAnExistingSettingsFileKeepsItsOtherSections) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    const QString file = rig.Folder() + "settings.ini";
    {
        TIniFile ini(file);
        ini.WriteString("Foreign", "Key", "Value");
        ASSERT_TRUE(ini.UpdateFile());
    }
    ASSERT_TRUE(rig.Window().SaveSettingsFile(file));
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Foreign", "Key", ""), "Value");
    EXPECT_FALSE(ini.SectionExists("Connect"));
    EXPECT_FALSE(ini.SectionExists("Update"));
}

// Files of any name the file system takes save through the window: settings files of 241, 242
// and 244 bytes (a Cyrillic letter takes two) and of 255, the longest, each one already there
// and loaded, then saved over with a changed value, keeping its other sections; and the log pane
// into a file of 255 bytes, again over the one written before. Nothing is left beside them.
TEST(MainWindow, FilesOfTheLongestNamesSave) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    QObject* objN = w.PageByName("formCommon")->FindControl("etObjN");
    QString boxText;
    QPointer<QTimer> box = AnswerNextModal("QMessageBox", [&boxText](QWidget* shown) {
        boxText = static_cast<QMessageBox*>(shown)->text();
        static_cast<QMessageBox*>(shown)->accept();
    });
    const QString names[] = {NameOfBytes(241, u'я'), NameOfBytes(242, u'я'), NameOfBytes(244, u'я'),
                             NameOfBytes(242, u'a'), NameOfBytes(255, u'a'), NameOfBytes(255, u'я')};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = rig.Folder() + name;
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Foreign]\nKey=Value\n[formCommon]\netObjN=0042\n");
        }
        ASSERT_TRUE(w.LoadSettingsFile(file));
        EXPECT_EQ(objN->property("text").toString(), "0042");
        objN->setProperty("text", QStringLiteral("0077"));
        ASSERT_TRUE(w.SaveSettingsFile(file)) << boxText.toStdString();
        TIniFile saved(file);
        EXPECT_EQ(saved.ReadString("formCommon", "etObjN", {}), "0077");
        EXPECT_EQ(saved.ReadString("Foreign", "Key", {}), "Value");
    }
    const QString log = rig.Folder() + NameOfBytes(255, u'ж', QStringLiteral(".txt"));
    w.LogPane()->setPlainText(QStringLiteral("Связь"));
    ASSERT_TRUE(w.SaveLogFile(log)) << boxText.toStdString();
    w.LogPane()->setPlainText(QStringLiteral("Связь\nЕщё"));
    ASSERT_TRUE(w.SaveLogFile(log)) << boxText.toStdString();
    EXPECT_EQ(fileBytes(log), QByteArray("\xD1\xE2\xFF\xE7\xFC\r\n\xC5\xF9\xB8\r\n"));
    delete box.data();
    EXPECT_TRUE(leftoverWrites(rig.Folder()).isEmpty()) << leftoverWrites(rig.Folder()).join(' ').toStdString();
}

// A settings file the program cannot read whole is not saved over, or its own sections would be
// lost: the message box says so and the file keeps every byte.
TEST(MainWindow, SettingsFileThatCannotBeReadWholeIsLeftAsItIs) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    const QByteArray own("[MyOwn]\r\nnote=keep me\r\n");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const std::pair<const char*, QByteArray> cases[] = {
        {"UTF-16 with a byte-order mark", utf16.encode(QString::fromLatin1(own))},
        {"one NUL byte", own.left(own.indexOf(' ')) + QByteArray(1, '\0') + own.mid(own.indexOf(' '))},
        {"larger than the program reads", own + QByteArray(TIniFile::MaxFileSize, ';')},
    };
    const QString file = rig.Folder() + "user.ini";
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        QString text;
        QPointer<QTimer> answer = AnswerNextModal("QMessageBox", [&text](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            text = box->text();
            box->accept();
        });
        EXPECT_FALSE(rig.Window().SaveSettingsFile(file));
        delete answer.data();
        EXPECT_TRUE(fileBytes(file) == bytes);
        EXPECT_TRUE(text.contains(QStringLiteral("user.ini")) && text.contains(QStringLiteral("прочитать")) &&
                    text.contains(QStringLiteral("без изменений")))
            << text.toStdString();
        EXPECT_TRUE(leftoverWrites(rig.Folder()).isEmpty());
    }
}

// A current.ini the program cannot read whole: the log pane says so at start, with why and
// where the file went; its bytes are kept beside it under that name, and the values of the run
// are written to a new current.ini at the end and come back at the next start.
TEST(MainWindow, UnreadableCurrentIniIsSaidAtStartAndKept) {
    const QByteArray own("[Update]\r\nUpdatePanelVersion=phrase\r\n[Connect]\r\nComPort=/dev/ttyUSB7\r\n"
                         "[formCommon]\r\netObjN=1234\r\n");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const std::pair<const char*, QByteArray> cases[] = {
        {"UTF-16 with a byte-order mark", utf16.encode(QString::fromLatin1(own))},
        {"one NUL byte", own.left(own.indexOf('=')) + QByteArray(1, '\0') + own.mid(own.indexOf('='))},
        {"larger than the program reads", own + QByteArray(TIniFile::MaxFileSize, ';')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
        rig.Window().close();
        const QString current = rig.Folder() + "current.ini";
        {
            QFile f(current);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        rig.Restart();
        const auto said = [&] { return rig.LogLines().filter(QStringLiteral("Не удалось прочитать файл настроек current.ini: ")); };
        ASSERT_TRUE(WaitUntil([&] { return said().size() == 1; }, 5s)) << rig.LogLines().join(u'\n').toStdString();
        const QString line = said().front();
        const QRegularExpressionMatch movedTo =
            QRegularExpression(QStringLiteral("перенесён без изменений в (current\\.ini\\.[^;]+);")).match(line);
        ASSERT_TRUE(movedTo.hasMatch()) << line.toStdString();
        const QString kept = rig.Folder() + movedTo.captured(1);
        EXPECT_TRUE(fileBytes(kept) == bytes);
        // The page shows its fallback, and what the user sets now is kept for the next start.
        auto* objN = rig.Window().PageByName("formCommon")->FindControl("etObjN");
        EXPECT_EQ(objN->property("text").toString(), "0050");
        objN->setProperty("text", QStringLiteral("00A7"));
        rig.Window().close();
        EXPECT_TRUE(fileBytes(kept) == bytes);
        rig.Restart();
        EXPECT_EQ(rig.Window().PageByName("formCommon")->FindControl("etObjN")->property("text").toString(), "00A7");
        EXPECT_TRUE(rig.LogLines().filter(QStringLiteral("current.ini")).isEmpty()) << rig.LogLines().join(u'\n').toStdString();
        EXPECT_TRUE(fileBytes(kept) == bytes);
    }
}

bool isPipe(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A file the program reads at start but did not write in this run (install.ini, Messages.txt,
// windows.ini, the user's key file) that is there and cannot be read whole: the window comes up
// at once with what stands in its place, one line names the file and why, and the file is left
// as it was, also at the end of the run.
TEST(MainWindow, FileReadAtStartThatIsNotReadWholeIsSaidOnceAndKept) {
    struct Case {
        const char* name;
        const char* file;  // in the program's folder; "key" is the user's key file
        bool pipe;         // a named pipe; otherwise the file's text in UTF-16
        const char* said;
    };
    const Case cases[] = {
        {"install.ini in UTF-16", "install.ini", false, "Не удалось прочитать файл install.ini: текст в кодировке UTF-16"},
        {"install.ini as a named pipe", "install.ini", true, "Не удалось прочитать файл install.ini: под этим именем именованный канал"},
        {"Messages.txt as a named pipe", "Messages.txt", true,
         "Не удалось прочитать таблицу событий Messages.txt: под этим именем именованный канал"},
        {"the key file as a named pipe", "key", true, "не используется: под этим именем именованный канал"},
        {"windows.ini in UTF-16", "windows.ini", false, "Не удалось прочитать файл windows.ini: текст в кодировке UTF-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
        // The first run leaves current.ini with the general page's master key protected by the
        // user's key, so that the next start reads the key file.
        rig.Window().close();
        {
            TIniFile current(rig.Folder() + "current.ini");
            ASSERT_TRUE(current.ReadString("formCommon", "meMasterKey", {}).startsWith("sb1:"));
            current.WriteString("Update", "UpdatePanelVersion", "Service-42");
            ASSERT_TRUE(current.UpdateFile());
        }
        const QString path = QString::fromUtf8(c.file) == "key" ? TKeyProtection::KeyFilePath() : rig.Folder() + c.file;
        QFile::remove(path);
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        const QByteArray text = utf16.encode(QStringLiteral("[Install]\r\nDefaultMasterKey=1234\r\nServicePhrase=Service-42\r\n"
                                                            "[formMainFormState]\r\nSaved=1\r\nLeft=10\r\n"));
        if (c.pipe) {
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(text), text.size());
        }
        std::optional<TPipeRescue> rescue;
        if (c.pipe) rescue.emplace(path);
        rig.Restart();
        // The start never waited for a writer on the pipe.
        EXPECT_FALSE(rescue && rescue->Rescued());
        rescue.reset();
        const auto said = [&] { return rig.LogLines().filter(QString::fromUtf8(c.said)); };
        EXPECT_TRUE(WaitUntil([&] { return said().size() == 1; }, 5s)) << rig.LogLines().join(u'\n').toStdString();
        // An unread install.ini gives the built-in settings: no service phrase.
        if (QString::fromUtf8(c.file) == "install.ini") {
            EXPECT_FALSE(qobject_cast<QMenu*>(rig.Window().WindowControl("N4"))->menuAction()->isVisible());
        }

        // windows.ini is not written over at the end, and a box says so.
        QString atClose;
        QPointer<QTimer> answer = AnswerNextModal("QMessageBox", [&atClose](QWidget* w) {
            atClose = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        }, 5s);
        rig.Window().close();
        delete answer.data();
        if (QString::fromUtf8(c.file) == "windows.ini") {
            EXPECT_TRUE(atClose.contains("windows.ini") && atClose.contains("оставлен без изменений")) << atClose.toStdString();
        } else {
            EXPECT_TRUE(atClose.isEmpty()) << atClose.toStdString();
        }
        EXPECT_TRUE(c.pipe ? isPipe(path) : fileBytes(path) == text);
    }
}

// A named pipe chosen as a settings file is neither opened nor replaced: saving and loading are
// refused at once with a message, and nothing waits for a writer.
TEST(MainWindow, SettingsFileThatIsANamedPipeIsRefusedAtOnce) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    const QString pipe = rig.Folder() + "pipe.ini";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const TPipeRescue rescue(pipe);
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        QString text;
        QPointer<QTimer> answer = AnswerNextModal("QMessageBox", [&text](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            text = box->text();
            box->accept();
        });
        EXPECT_FALSE(save ? rig.Window().SaveSettingsFile(pipe) : rig.Window().LoadSettingsFile(pipe));
        EXPECT_FALSE(rescue.Rescued());
        delete answer.data();
        EXPECT_TRUE(text.contains(QStringLiteral("pipe.ini")) && text.contains(QStringLiteral("именованный канал"))) << text.toStdString();
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(pipe).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

TEST(MainWindow, AboutWindowOpensOnce) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    rig.Window().mnuAboutClick();
    rig.Window().mnuAboutClick();
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TFormAbout") && w->isVisible()) ++shown;
    EXPECT_EQ(shown, 1);
}

TEST(MainWindow, BoundsAreKeptInWindowsIni) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    const QRect available = rig.Window().screen()->availableGeometry();
    // The design size at the first start, as far as the screen holds it.
    const QSize margins = rig.Window().frameGeometry().size() - rig.Window().size();
    EXPECT_EQ(rig.Window().size(), QSize(877, 721).boundedTo(available.size() - margins));
    const QRect bounds(available.topLeft() + QPoint(40, 50), available.size() - QSize(100, 80));
    rig.Window().setGeometry(bounds);
    rig.Window().close();
    TIniFile ini(rig.Folder() + "windows.ini");
    EXPECT_TRUE(ini.ReadBool("formMainFormState", "Saved", false));
    EXPECT_EQ(ini.ReadInteger("formMainFormState", "Right", 0) - ini.ReadInteger("formMainFormState", "Left", 0),
              bounds.width());
    EXPECT_FALSE(ini.ReadBool("formMainFormState", "Maximized", true));
    rig.Restart();
    EXPECT_EQ(rig.Window().geometry(), bounds);
}

// Stored bounds against the available area of a screen, without a screen: size at most the
// area's, position inside it; bounds that are no rectangle are not used.

namespace {

// Bounds of the main window stored in windows.ini as the window keeps them (Right and Bottom one
// past the last pixel), not maximized.
bool StoreBounds(const QString& folder, const char* left, const char* top, const char* right, const char* bottom) {
    TIniFile ini(folder + "windows.ini");
    ini.WriteString("formMainFormState", "Left", left);
    ini.WriteString("formMainFormState", "Top", top);
    ini.WriteString("formMainFormState", "Right", right);
    ini.WriteString("formMainFormState", "Bottom", bottom);
    ini.WriteString("formMainFormState", "Maximized", "0");
    ini.WriteString("formMainFormState", "Saved", "1");
    return ini.UpdateFile();
}

// A case of bounds stored in windows.ini, as their texts.
struct TBoundsCase {
    const char* name;
    const char* left;
    const char* top;
    const char* right;
    const char* bottom;
    bool fillsTheScreen = false;  // else the window keeps its size
};

QRect StoredBounds(const QString& folder) {
    TIniFile saved(folder + "windows.ini");
    return QRect(QPoint(saved.ReadInteger("formMainFormState", "Left", -1), saved.ReadInteger("formMainFormState", "Top", -1)),
                 QPoint(saved.ReadInteger("formMainFormState", "Right", -1) - 1,
                        saved.ReadInteger("formMainFormState", "Bottom", -1) - 1));
}

}  // namespace

TEST(MainWindowBounds, StoredBoundsAreFittedIntoTheAvailableArea) {
    const QRect screen1280(0, 0, 1280, 1024);
    const QRect screen800(0, 0, 800, 600);
    const QRect besidePanel(1280, 24, 1920, 1056);  // a second screen with a panel along its top
    const qint64 maxInt = std::numeric_limits<int>::max();
    const qint64 minInt = std::numeric_limits<int>::min();
    const struct {
        const char* name;
        qint64 left, top, right, bottom;
        QRect available;
        std::optional<QRect> fitted;
    } cases[] = {
        {"Fits", 40, 50, 917, 771, screen1280, QRect(40, 50, 877, 721)},
        {"FillsTheScreen", 0, 0, 1280, 1024, screen1280, QRect(0, 0, 1280, 1024)},
        {"FarRightAndBelow", 3000, 2500, 3877, 3221, screen1280, QRect(403, 303, 877, 721)},
        {"LeftAndAbove", -500, -300, 377, 421, screen1280, QRect(0, 0, 877, 721)},
        {"PartlyOffTheRight", 1000, 100, 1877, 821, screen1280, QRect(403, 100, 877, 721)},
        {"LargerScreenOn800x600", 100, 80, 1700, 1280, screen800, QRect(0, 0, 800, 600)},
        {"WiderOnly", 50, 60, 1250, 460, screen800, QRect(0, 60, 800, 400)},
        {"Huge", 0, 0, maxInt, maxInt, screen1280, QRect(0, 0, 1280, 1024)},
        {"HugeFromFarLeft", minInt, minInt, maxInt, maxInt, screen1280, QRect(0, 0, 1280, 1024)},
        {"OtherScreen", 0, 0, 877, 721, besidePanel, QRect(1280, 24, 877, 721)},
        {"OtherScreenTooTall", 1400, 0, 2277, 1200, besidePanel, QRect(1400, 24, 877, 1056)},
        {"NoWidth", 100, 100, 100, 700, screen1280, std::nullopt},
        {"RightBeforeLeft", 900, 100, 100, 700, screen1280, std::nullopt},
        {"BottomBeforeTop", 100, 700, 900, 100, screen1280, std::nullopt},
        {"NoScreen", 40, 50, 917, 771, QRect(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> fitted = TformMain::FitBounds(c.left, c.top, c.right, c.bottom, c.available);
        ASSERT_EQ(fitted.has_value(), c.fitted.has_value());
        if (fitted) {
            EXPECT_EQ(*fitted, *c.fitted);
        }
    }
}

// Bounds that do not fit the screen (another screen's, a larger one's, or no window's at all)
// are brought onto it, frame and all: at most its size, moved inside it; and they are saved
// back so.
TEST(MainWindow, StoredBoundsComeBackOnTheScreen) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    const QRect available = rig.Window().screen()->availableGeometry();
    const TBoundsCase cases[] = {
        {"FarRightAndBelow", "3000", "2500", "3600", "2980", false},
        {"LargerScreen", "100", "80", "1700", "1280", true},
        {"Huge", "0", "0", "2147483647", "2147483647", true},
        {"HugeFromFarLeft", "-2147483648", "-2147483648", "2147483647", "2147483647", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.Window().close();
        ASSERT_TRUE(StoreBounds(rig.Folder(), c.left, c.top, c.right, c.bottom));
        rig.Restart();
        const QRect frame = rig.Window().frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.fillsTheScreen) {
            EXPECT_EQ(frame.size(), available.size());
        } else {
            EXPECT_EQ(rig.Window().geometry().size(), QSize(600, 480));
        }

        rig.Window().close();
        const QRect written = StoredBounds(rig.Folder());
        EXPECT_TRUE(available.contains(written)) << written.width() << "x" << written.height();
        rig.Restart();
    }
}

// A screen smaller than the design window (640 x 480 in a run of its own, the offscreen screen
// of 800 x 800 otherwise): the first start, and stored bounds that are no rectangle, fit the
// design window onto it, frame and all, as stored bounds are fitted, and save it back so.
TEST(MainWindowOnASmallScreen, DefaultPlacementFitsTheScreen) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    const QRect available = rig.Window().screen()->availableGeometry();
    ASSERT_TRUE(available.width() < 877 || available.height() < 721) << available.width() << "x" << available.height();
    const auto expectOnTheScreen = [&] {
        // The design size where the screen holds it, the screen's where it does not.
        const QRect frame = rig.Window().frameGeometry();
        const QSize margins = frame.size() - rig.Window().geometry().size();
        EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(frame.size(), QSize(877, 721).boundedTo(available.size() - margins) + margins);
        rig.Window().close();
        const QRect written = StoredBounds(rig.Folder());
        EXPECT_EQ(written, rig.Window().geometry());
        EXPECT_TRUE(available.contains(written)) << written.x() << "," << written.y() << " " << written.width() << "x"
                                                 << written.height();
    };
    {
        SCOPED_TRACE("FirstStart");
        ASSERT_FALSE(QFileInfo::exists(rig.Folder() + "windows.ini"));
        expectOnTheScreen();
    }
    const TBoundsCase noRectangle[] = {
        {"NoWidth", "100", "100", "100", "700"},
        {"RightBeforeLeft", "900", "100", "100", "700"},
        {"BottomBeforeTop", "100", "700", "900", "100"},
    };
    for (const auto& c : noRectangle) {
        SCOPED_TRACE(c.name);
        QFile::remove(rig.Folder() + "windows.ini");
        ASSERT_TRUE(StoreBounds(rig.Folder(), c.left, c.top, c.right, c.bottom));
        rig.Restart();
        expectOnTheScreen();
    }
}

TEST(MainWindow, FileDialogsCarryTheirFiltersAndDefaultExtensions) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    // The list of file types shows each description once, as it stands.
    auto shownTypes = [](QFileDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QStringList texts;
        for (int i = 0; i < types->count(); ++i) texts << types->itemText(i);
        return texts;
    };
    struct Case {
        std::function<void(TformMain&)> command;
        const char* typed;
        const char* written;  // the file that must exist afterwards
        QStringList types;
    };
    const Case cases[] = {
        {[](TformMain& w) { w.mnuSaveClick(); }, "saved", "saved.ini", {"Файл настроек(*.ini)"}},
        {[](TformMain& w) { w.RzButton1Click(); }, "log", "log.txt", {"Text Files"}},
    };
    for (const Case& c : cases) {
        QStringList types;
        AnswerNextModal("QFileDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            types = shownTypes(dialog);
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            dialog->selectFile(rig.Folder() + c.typed);
            static_cast<QDialog*>(dialog)->accept();
        });
        c.command(rig.Window());
        EXPECT_EQ(types, c.types);
        EXPECT_TRUE(QFileInfo::exists(rig.Folder() + c.written)) << c.written;
    }

    // The load dialog: its "all files" type lists a file whose name has no extension too.
    for (const char* name : {"settings", "kept.ini"}) {
        QFile file(rig.Folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList types;
    bool iniTypeHidesIt = false;
    bool allTypeShowsIt = false;
    AnswerNextModal("QFileDialog", [&](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        types = shownTypes(dialog);
        dialog->setDirectory(rig.Folder());
        auto* model = dialog->findChild<QFileSystemModel*>();
        // The names the dialog lists in the folder (asking the model for a file by its path
        // would add it to the list).
        auto listed = [&] {
            const QModelIndex folder = model->index(QDir(rig.Folder()).absolutePath());
            QStringList names;
            for (int row = 0; row < model->rowCount(folder); ++row) names << model->fileName(model->index(row, 0, folder));
            return names;
        };
        // Once the folder is read the settings file is listed, the other two are not.
        iniTypeHidesIt = WaitUntil([&] { return listed().contains("kept.ini"); }, 10s) &&
                         !listed().contains("settings") && !listed().contains("Messages.txt");
        auto* typeList = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        typeList->setCurrentIndex(1);
        emit typeList->activated(1);
        allTypeShowsIt = WaitUntil([&] { return listed().contains("settings") && listed().contains("Messages.txt"); }, 10s);
        static_cast<QDialog*>(dialog)->reject();
    });
    rig.Window().mnuLoadClick();
    EXPECT_EQ(types, (QStringList{"Файл настроек (*.ini)", "Все файлы (*.*)"}));
    EXPECT_TRUE(iniTypeHidesIt);
    EXPECT_TRUE(allTypeShowsIt);
}

TEST(MainWindow, StandardDialogsAndButtonsSpeakRussian) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    QTranslator* catalogue = InstallQtRussian(QtApp());
    ASSERT_NE(catalogue, nullptr) << "Qt's Russian catalogue qtbase_ru is not installed";
    const QString file = rig.Folder() + "saved.ini";
    {
        QFile existing(file);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    QStringList labels;
    QString prompt;
    QStringList promptButtons;
    AnswerNextModal("QFileDialog", [&](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        for (auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept})
            labels << dialog->labelText(label);
        labels << dialog->labelText(QFileDialog::Reject);
        // Saving over the existing file asks first; the answer is no.
        AnswerNextModal("QMessageBox", [&](QWidget* b) {
            auto* box = static_cast<QMessageBox*>(b);
            prompt = box->text();
            for (auto button : {QMessageBox::Yes, QMessageBox::No})
                promptButtons << box->button(button)->text().remove(QLatin1Char('&'));  // without the mnemonic
            box->button(QMessageBox::No)->click();
        });
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
        static_cast<QDialog*>(dialog)->reject();
    });
    rig.Window().mnuSaveClick();
    QCoreApplication::removeTranslator(catalogue);

    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    ASSERT_EQ(labels.size(), 5);
    EXPECT_EQ(labels.last(), QStringLiteral("Отмена"));
    for (const QString& label : labels) EXPECT_TRUE(label.contains(cyrillic) && !label.contains(latin)) << label.toStdString();
    EXPECT_TRUE(prompt.contains(cyrillic)) << prompt.toStdString();
    EXPECT_FALSE(QString(prompt).remove(QStringLiteral("saved.ini")).contains(latin)) << prompt.toStdString();
    EXPECT_EQ(promptButtons, (QStringList{"Да", "Нет"}));
}

TEST(MainWindow, FirstConnectShowsAnEmptyPortAndALongPortWhole) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    w.ListPorts = [](std::vector<std::string>& list) { list = {"/dev/ttyUSB0", "/dev/ttyS0"}; };
    auto* connectButton = qobject_cast<QAction*>(w.WindowControl(QStringLiteral("tbtnConnect")));
    const QString longPath = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

    // Without current.ini the port is empty; the list holds the machine's ports. The user types
    // a port and cancels, which keeps the typed text.
    QString shownPort = QStringLiteral("(not shown)");
    QStringList listed;
    AnswerNextModal("TformConnectionType", [&](QWidget* t) {
        AnswerNextModal("TdlgConnect", [&](QWidget* d) {
            auto* ports = d->findChild<QComboBox*>(QStringLiteral("ComPorts"));
            shownPort = ports->currentText();
            for (int i = 0; i < ports->count(); ++i) listed << ports->itemText(i);
            ports->setEditText(longPath);
            static_cast<QDialog*>(d)->reject();
        });
        static_cast<QDialog*>(t)->accept();
    });
    connectButton->trigger();
    EXPECT_EQ(shownPort, QString());
    EXPECT_EQ(listed, (QStringList{"/dev/ttyS0:", "/dev/ttyUSB0:"}));

    // The next connect shows the long path whole.
    QString shownAgain;
    bool fits = false;
    AnswerNextModal("TformConnectionType", [&](QWidget* t) {
        AnswerNextModal("TdlgConnect", [&](QWidget* d) {
            auto* ports = d->findChild<QComboBox*>(QStringLiteral("ComPorts"));
            shownAgain = ports->currentText();
            fits = TextFits(ports, shownAgain);
            static_cast<QDialog*>(d)->reject();
        });
        static_cast<QDialog*>(t)->accept();
    });
    connectButton->trigger();
    EXPECT_EQ(shownAgain, longPath);
    EXPECT_TRUE(fits);
    EXPECT_FALSE(w.Connected());
}

TEST(MainWindow, TrafficLinesShowTheBytesThatArrived) {
    TMainWindowRig rig;
    // Line noise and Windows-1251 text ("Связь") ahead of the version answer.
    const std::string noise = "\x98\xD1\xE2\xFF\xE7\xFC ";
    const std::string answer = DeviceEmulator::Framed(1, "VER Torvix 000.038");
    rig.Emulator().SetReply("v", noise + answer, 1);
    rig.Connect(2);
    const QString shown = QStringLiteral("@com->: ") + QChar(0x98) + QStringLiteral("Связь +0001:VER Torvix 000.038OK");
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().LogPane()->toPlainText().contains(shown); }))
        << rig.Window().LogPane()->toPlainText().toStdString();

    // The saved log gives back the very bytes that arrived.
    const QString file = rig.Folder() + "log.txt";
    ASSERT_TRUE(rig.Window().SaveLogFile(file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(QByteArray::fromStdString("@com->: " + noise + answer.substr(0, answer.find('\r')))));
}

namespace {

void ClickAt(QWidget* widget, const QPoint& at) {
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

}  // namespace

TEST(MainWindow, SplitterHotSpotsCollapseAndBringBackTheirPaneWithOneClick) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    struct Case {
        const char* splitter;
        int pane;  // the page tree left of its bar, the log pane below its bar
    };
    for (const Case& c : {Case{"RzSplitter2", 0}, Case{"RzSplitter1", 1}}) {
        SCOPED_TRACE(c.splitter);
        auto* splitter = rig.Window().findChild<QSplitter*>(QString::fromLatin1(c.splitter));
        ASSERT_NE(splitter, nullptr);
        const QList<int> open = splitter->sizes();
        ASSERT_GT(open[c.pane], 0);
        QSplitterHandle* bar = splitter->handle(1);

        // The hot spot sits in the middle of the bar.
        ClickAt(bar, bar->rect().center());
        EXPECT_EQ(splitter->sizes()[c.pane], 0);
        EXPECT_EQ(splitter->sizes()[1 - c.pane], open[0] + open[1]);
        ClickAt(bar, bar->rect().center());
        EXPECT_EQ(splitter->sizes(), open);

        // A click on the bar away from the hot spot moves nothing.
        ClickAt(bar, bar->rect().topLeft() + QPoint(1, 1));
        EXPECT_EQ(splitter->sizes(), open);
    }
}

TEST(MainWindow, PortTheUserMayNotOpenNamesTheDevicesGroup) {
    // Root opens any device: the open runs in a child process that gives root up for the
    // unprivileged user "nobody", who is no member of the device's group.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the device to the group dialout";
    const struct group* dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    QTemporaryDir folder;
    ASSERT_EQ(chmod(folder.path().toLocal8Bit().constData(), 0755), 0);
    const std::string device = folder.path().toStdString() + "/ttyLOCKED0";
    {
        QFile file(QString::fromStdString(device));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        std::string text = "could not give up root";
        if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
            try {
                TXComm port;
                port.SetDeviceName(device);
                port.Open();
                text = "opened";
            } catch (const std::exception& e) {
                text = TformMain::OpenPortErrorText(e, QString::fromStdString(device)).toStdString();
            }
        }
        const ssize_t written = write(channel[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);

    // The message of the open failure stands on the first line; one sentence follows on a line
    // of its own, naming the device, its group and that the user must be a member of it.
    const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << text;
    EXPECT_EQ(lines[0], QStringLiteral("Ошибка при открытии Com порта! Cannot open device ") + QString::fromStdString(device))
        << text;
    const QString note = lines[1];
    EXPECT_TRUE(note.startsWith(QStringLiteral("Устройство ") + QString::fromStdString(device) +
                                QStringLiteral(" принадлежит группе «dialout»")))
        << text;
    EXPECT_TRUE(note.contains(QStringLiteral("член"))) << text;
    EXPECT_EQ(note.count(QLatin1Char('.')) - QString::fromStdString(device).count(QLatin1Char('.')), 1) << text;
}

TEST(MainWindow, PortRefusedWithoutAKnownGroupSaysWhatToDoOnALineOfItsOwn) {
    // The device is gone by the time its group is looked up.
    EDeviceError refused("Cannot open device /dev/ttyGONE7", TCustomComm::ErrOpen);
    refused.SystemErrno = EACCES;
    const QStringList lines = TformMain::OpenPortErrorText(refused, QStringLiteral("/dev/ttyGONE7")).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Ошибка при открытии Com порта! Cannot open device /dev/ttyGONE7"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Чтобы открыть устройство /dev/ttyGONE7, пользователь должен быть членом группы")))
        << lines[1].toStdString();
}

namespace {

// A read-all or write-all that the line cuts short ends as one that finished: the general page
// shown and current for both the window and the controller, the tree's selection shown again,
// the busy state over; the line's error stands in the log pane once.
struct BatchCase {
    const char* name;
    void (TformMain::*command)();
    bool write;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class MainWindowBatch : public testing::TestWithParam<BatchCase> {};

TEST_P(MainWindowBatch, LineLostMidBatchEndsTheBatchAsUsual) {
    const BatchCase& c = GetParam();
    TMainWindowRig rig;
    rig.Connect(2);
    TformMain& w = rig.Window();
    DeviceEmulator& emu = rig.Emulator();
    // The line goes as the codes page, the fifth page of the walk, sends its first command.
    TformIncl* codes = w.PageByName(QStringLiteral("formCodes"));
    const QString programming = qobject_cast<QLineEdit*>(codes->FindControl(QStringLiteral("meMCode")))->text();
    const std::string firstCodesCommand = c.write ? "kB=" + programming.toStdString() + "000" : "k";
    emu.SetHangUpAt(firstCodesCommand);
    const auto errorLines = [&rig] { return rig.LogLines().filter(QStringLiteral("Ошибка")).size(); };
    const auto errorsBefore = errorLines();

    ASSERT_TRUE(WaitUntil([&] { return w.MainThread() && w.MainThread()->Idle(); }));
    (w.*c.command)();
    ASSERT_TRUE(WaitUntil([&] {
        const auto commands = emu.Commands();
        return std::find(commands.begin(), commands.end(), firstCodesCommand) != commands.end();
    }, 30s));
    ASSERT_TRUE(WaitUntil([&] { return w.MainThread()->Command.load() == wcIdle && w.OutArray()->PendingCount() == 0; },
                          30s));

    TformIncl* common = w.PageByName(QStringLiteral("formCommon"));
    EXPECT_EQ(w.CurrentPage(), common);
    EXPECT_TRUE(common->isVisible());
    EXPECT_EQ(w.Controller()->CurrentPage.load(), common);
    EXPECT_FALSE(w.Controller()->Batch);
    auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
    EXPECT_TRUE(tree->styleSheet().isEmpty()) << "the tree still hides its selection";
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    for (const char* action : {"tbtnReadAll", "tbtnWriteAll", "tbtnRead", "tbtnWrite", "tbtnDisconnect"})
        EXPECT_TRUE(rig.ActionEnabled(action)) << action;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass stayed";
    EXPECT_EQ(errorLines() - errorsBefore, 1) << rig.LogLines().join(u'\n').toStdString();

    rig.Disconnect();
    EXPECT_TRUE(tree->styleSheet().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Batches, MainWindowBatch,
                         testing::Values(BatchCase{"ReadAll", &TformMain::tbtnReadAllClick, false},
                                         BatchCase{"WriteAll", &TformMain::tbtnWriteAllClick, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
