// A settings file the program cannot read whole, or one that holds none of the pages' sections,
// is refused whole with a message: no page changes, and a write-all afterwards leaves the device
// as the read found it. Through the real main window against the emulated panel and module.
#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

#include "guisupport/MainWindowRig.h"
#include "ui/IniFile.h"

#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QStringEncoder>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace panelpages;

namespace {

// Returns the marker text "<unreadable>" when the file cannot be opened, so a comparison with the
// saved bytes then fails instead of matching an empty array.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only when the file opens, is truncated and takes every byte; a short write counts as a
// failure.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct TDeviceCase {
    std::string name;
    DeviceEmulator::Kind kind;
};

// gtest prints a parameter through PrintTo, so a failing case shows the device's name instead of
// raw bytes.
void PrintTo(const TDeviceCase& c, std::ostream* os) { *os << c.name; }

class SettingsFileRefused : public ::testing::TestWithParam<TDeviceCase> {};

TEST_P(SettingsFileRefused, LeavesThePagesAndTheDeviceAsTheyWere) {
    const bool module = GetParam().kind == DeviceEmulator::Kind::Module;
    TMainWindowRig rig(GetParam().kind);
    PlantCustomDevice(rig);
    rig.Connect(module ? 1 : 2);
    // The read fills every page from the planted device; the states taken right after it are what
    // the final write-all must leave unchanged.
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    const PanelState panelBefore = rig.Emulator().Panel();
    const ModuleState moduleBefore = rig.Emulator().Module();

    // The pages as a settings file holds them, before and after each load.
    const QString pages = rig.Folder() + QStringLiteral("pages.ini");
    // This save is the reference: after each refused load a fresh save must match it byte for
    // byte, which shows that no page changed.
    ASSERT_TRUE(rig.Window().SaveSettingsFile(pages));
    const QByteArray saved = FileBytes(pages);
    ASSERT_TRUE(saved.contains("[formCommon]"));

    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder utf32(QStringEncoder::Utf32BE, QStringEncoder::Flag::WriteBom);
    // The NUL goes in just before the zones section, inside the text rather than at either end.
    const qsizetype middle = saved.indexOf("[formZones]");
    // The two encodings carry the same settings as valid text; the oversized file adds MaxFileSize
    // bytes to a non-empty file, so it always passes the limit; the last one holds sections, but
    // only near-misses of a page's name.
    const std::vector<std::pair<std::string, QByteArray>> files{
        {"UTF-16 with a byte-order mark", utf16.encode(QString::fromUtf8(saved))},
        {"UTF-32 with a byte-order mark", utf32.encode(QString::fromUtf8(saved))},
        {"one NUL byte", saved.left(middle) + QByteArray(1, '\0') + saved.mid(middle)},
        {"larger than the program reads", saved + QByteArray(TIniFile::MaxFileSize, ';')},
        {"no section of a page", "; notes of the installer\n[Объект]\nАдрес=ул. Мира, 1\n\n[formcommonX]\netObjN=0050\n"},
    };
    const QString file = rig.Folder() + QStringLiteral("user.ini");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteBytes(file, bytes));
        QString message;
        // The load shows a modal box and does not return until it closes, so the answer must be
        // armed before the call; it records the text and accepts.
        QPointer<QTimer> answer = AnswerNextModal("QMessageBox", [&message](QWidget* box) {
            message = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        });
        EXPECT_FALSE(rig.Window().LoadSettingsFile(file));
        // Deleting through the QPointer stops a leftover answer from closing a later box; if the
        // timer is already gone the pointer is null and the delete does nothing.
        delete answer.data();
        EXPECT_TRUE(message.contains(QStringLiteral("user.ini")) &&
                    message.endsWith(QStringLiteral("Настройки на страницах не изменены.")))
            << message.toStdString();
        // The old copy is removed first, so a save that writes nothing cannot pass the comparison.
        QFile::remove(pages);
        ASSERT_TRUE(rig.Window().SaveSettingsFile(pages));
        EXPECT_TRUE(FileBytes(pages) == saved);
        // A refused file must also stay as it was written.
        EXPECT_TRUE(FileBytes(file) == bytes);
    }

    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    // The module's settings must match exactly; the panel's go through Changed, which lets a
    // threshold come back one code apart.
    if (module)
        EXPECT_EQ(ChangedSettings(moduleBefore, rig.Emulator().Module()), std::vector<std::string>{});
    else
        EXPECT_EQ(Changed(panelBefore, rig.Emulator().Panel()), std::vector<std::string>{});
    EXPECT_TRUE(LogHolds(rig, "Запись завершена. Не записано значений: 0"));
}

INSTANTIATE_TEST_SUITE_P(Devices, SettingsFileRefused,
                         ::testing::Values(TDeviceCase{"Panel", DeviceEmulator::Kind::Panel},
                                           TDeviceCase{"Module", DeviceEmulator::Kind::Module}),
                         CaseName<TDeviceCase>);

}  // namespace
