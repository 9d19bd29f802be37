// Master keys the program cannot keep because the user's key file cannot be made (its folder not
// writable, or on a full file system), through the real main window offscreen: the start says
// so in the log pane, the close says in a box which keys were not saved and why, and no key is
// ever written in clear.
#include "guisupport/MainWindowRig.h"

#include "ui/FormIncl.h"
#include "ui/FormMain.h"
#include "ui/IniFile.h"
#include "ui/KeyProtection.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A folder in which no file can be made, also by the superuser (who may write where the
// permission bits forbid it): one on a file system that is full, or one marked immutable, as
// a folder the user may not write to refuses a new file. Made() is false, with Why(), where this
// machine does not let the test make one.
class TUnusableFolder {
public:
    enum class TKind { Full, NotWritable };

    explicit TUnusableFolder(TKind kind) : kind_(kind), path_(base_.path() + QStringLiteral("/config")) {
        const QByteArray path = QFile::encodeName(path_);
        if (::mkdir(path.constData(), 0700) != 0) {
            why_ = "mkdir: " + std::string(std::strerror(errno));
            return;
        }
        if (kind == TKind::Full) {
            if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
                why_ = "a tmpfs cannot be mounted here: " + std::string(std::strerror(errno));
                return;
            }
            mounted_ = true;
            // Filled to the last byte.
            const int fd = ::open((path + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const std::string block(4096, 'x');
            while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
            }
            while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
            }
            if (fd >= 0) ::close(fd);
        } else {
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
                (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
                why_ = "the folder cannot be made immutable here: " + std::string(std::strerror(errno));
                if (fd >= 0) ::close(fd);
                return;
            }
            ::close(fd);
            immutable_ = true;
        }
        // Checked: nothing can be written there.
        const int probe = ::open((path + "/probe").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool written = probe >= 0 && ::write(probe, "0123456789abcdef0123456789abcdef", 32) == 32 && ::fsync(probe) == 0;
        if (probe >= 0) {
            ::close(probe);
            ::unlink((path + "/probe").constData());
        }
        if (written) why_ = "the folder still takes a file";
    }
    ~TUnusableFolder() {
        const QByteArray path = QFile::encodeName(path_);
        if (mounted_) ::umount2(path.constData(), MNT_DETACH);
        if (immutable_) {
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
    }
    TUnusableFolder(const TUnusableFolder&) = delete;
    TUnusableFolder& operator=(const TUnusableFolder&) = delete;

    bool Made() const { return why_.empty(); }
    const std::string& Why() const { return why_; }
    const QString& Path() const { return path_; }

private:
    TKind kind_;
    QTemporaryDir base_;
    QString path_;
    bool mounted_ = false;
    bool immutable_ = false;
    std::string why_;
};

struct TFolderCase {
    std::string name;
    TUnusableFolder::TKind kind;
    const char* reason;  // what the messages give as the reason
};

void PrintTo(const TFolderCase& c, std::ostream* os) { *os << c.name; }

QLineEdit* generalPageKey(TformMain& w) {
    return qobject_cast<QLineEdit*>(w.PageByName(QStringLiteral("formCommon"))->FindControl(QStringLiteral("meMasterKey")));
}

// Closes the window and returns the text of the message box the close shows; empty when none.
QString closeAndTakeBox(TformMain& w) {
    QString text;
    QPointer<QTimer> answer = AnswerNextModal("QMessageBox", [&text](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    }, 10s);
    w.close();
    delete answer.data();
    return text;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MasterKeyNotKept : public testing::TestWithParam<TFolderCase> {};

// A user's key on the general page is stored protected at one close. The key folder then
// becomes unusable while the program runs, and stays so at the next start; keys typed then (the
// general page's and the connection dialog's) cannot be protected. Each close says in a box which
// keys were not saved and why; current.ini never holds a key in clear, and it keeps the key stored
// before, so that with the key file back the user's key comes back rather than the factory key.
TEST_P(MasterKeyNotKept, TheCloseNamesTheKeysAndNothingIsStoredInClear) {
    const TFolderCase& c = GetParam();
    auto rig = std::make_unique<TMainWindowRig>(DeviceEmulator::Kind::Panel, true);
    rig->Emulator().UpdatePanel([](PanelState& s) { s.masterKey = "1357"; });
    const QString current = rig->Folder() + QStringLiteral("current.ini");
    const QByteArray usableHome = qgetenv("XDG_CONFIG_HOME");

    generalPageKey(rig->Window())->setText(QStringLiteral("1111"));
    rig->Restart();
    const QString earlier = TIniFile(current).ReadString("formCommon", "meMasterKey", {});
    ASSERT_TRUE(earlier.startsWith("sb1:")) << earlier.toStdString();
    ASSERT_EQ(generalPageKey(rig->Window())->text(), "1111");

    TUnusableFolder unusable(c.kind);
    if (!unusable.Made()) GTEST_SKIP() << unusable.Why();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(unusable.Path()));
    const QString keyFile = QDir::toNativeSeparators(TKeyProtection::KeyFilePath());

    // During the run: the key shown, 1111, cannot be stored anew; the value stored before stays.
    const QString atFirstClose = closeAndTakeBox(rig->Window());
    EXPECT_TRUE(atFirstClose.contains("meMasterKey") && atFirstClose.contains(QStringLiteral("Общие")) &&
                atFirstClose.contains(keyFile) && atFirstClose.contains(QString::fromUtf8(c.reason)))
        << atFirstClose.toStdString();
    EXPECT_EQ(TIniFile(current).ReadString("formCommon", "meMasterKey", {}), earlier);

    // At the next start the folder is found unusable, once.
    rig->Restart();
    const auto said = [&] { return rig->LogLines().filter(keyFile).filter(QString::fromUtf8(c.reason)); };
    EXPECT_TRUE(WaitUntil([&] { return said().size() == 1; }, 5s)) << rig->LogLines().join(u'\n').toStdString();

    generalPageKey(rig->Window())->setText(QStringLiteral("2468"));
    rig->Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("1357"));
    rig->Disconnect();
    EXPECT_EQ(said().size(), 1);

    const QString atClose = closeAndTakeBox(rig->Window());
    EXPECT_TRUE(atClose.contains("meMasterKey") && atClose.contains(QStringLiteral("Общие"))) << atClose.toStdString();
    EXPECT_TRUE(atClose.contains("MasterkeyTorvix")) << atClose.toStdString();
    EXPECT_TRUE(atClose.contains(keyFile) && atClose.contains(QString::fromUtf8(c.reason))) << atClose.toStdString();
    const QByteArray saved = fileBytes(current);
    ASSERT_FALSE(saved.isEmpty());
    for (const char* key : {"2468", "1357", "1111"}) EXPECT_FALSE(saved.contains(key)) << key << "\n" << saved.toStdString();
    const TIniFile after(current);
    EXPECT_EQ(after.ReadString("formCommon", "meMasterKey", {}), earlier);
    EXPECT_FALSE(after.ValueExists("Connect", "MasterkeyTorvix"));

    // With the key file back, the key stored before is shown again, not the factory key.
    qputenv("XDG_CONFIG_HOME", usableHome);
    rig->Restart();
    EXPECT_EQ(generalPageKey(rig->Window())->text(), "1111");
}

INSTANTIATE_TEST_SUITE_P(Folders, MasterKeyNotKept,
                         testing::Values(TFolderCase{"FullFileSystem", TUnusableFolder::TKind::Full, "нет места"},
                                         TFolderCase{"NotWritable", TUnusableFolder::TKind::NotWritable,
                                                     "нет права записи"}),
                         [](const testing::TestParamInfo<TFolderCase>& info) { return info.param.name; });

}  // namespace
