// The offered firmware update end to end: the real window offscreen, the update dialog and its
// flashing thread against the emulator's boot loader.
#include "FlashFixtures.h"
#include "engine/MainThread.h"
#include "ui/FormMain.h"
#include "ui/IniFile.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString ImageVersion = QStringLiteral("TVX v.000.045");

// The version line, data records of 16 bytes from address 0, the end-of-file record. As most
// compilers write them, `compilerFraming` adds an extended-address record of 0000 first and a
// start-address record before the end.
QStringList makeImage(const std::vector<std::vector<uint8_t>>& rows, bool compilerFraming = false) {
    QStringList lines{ImageVersion};
    if (compilerFraming) lines << QStringLiteral(":020000040000FA");
    for (std::size_t r = 0; r < rows.size(); ++r)
        lines << QString::fromStdString(hexrec::Record(static_cast<int>(r * 16), rows[r]));
    if (compilerFraming) lines << QString::fromStdString(hexrec::Record(0, {0x00, 0x00, 0x01, 0x00}, 5));
    lines << QString::fromStdString(hexrec::EndOfFile());
    return lines;
}

long countOf(const std::vector<std::string>& commands, const std::string& command) {
    return std::count(commands.begin(), commands.end(), command);
}

bool hasPrefix(const std::vector<std::string>& commands, const std::string& prefix) {
    return std::any_of(commands.begin(), commands.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

// Answers the connection-type dialog, should it open, with Cancel and notes that it opened.
QPointer<QTimer> noteConnectDialogs(bool& shown) {
    return AnswerNextModal("TformConnectionType", [&shown](QWidget* w) {
        shown = true;
        static_cast<QDialog*>(w)->reject();
    }, 60s);
}

TEST(UpdateOffer, FlashesTheImageAndReconnectsWithTheStoredSettings) {
    // Nine data records: groups from records 5 and 9, then records 1 to 4. The extended-address
    // and start-address records change nothing and are not sent.
    const auto rows = hexrec::Rows(9);
    OfferFixture f(makeImage(rows, true));
    f.rig.Emulator().UpdatePanel([](PanelState& p) { p.boot.firmwareVersion = "VER Torvix 000.045"; });
    // The offer disables the page commands at once: wait for the dialog, not for the buttons.
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible(); }));
    EXPECT_FALSE(f.rig.Window().isEnabled());
    EXPECT_TRUE(d.btnExit->isEnabled());
    EXPECT_EQ(d.btnExit->text(), QStringLiteral("Выйти без перепрошивки"));
    EXPECT_EQ(d.lbOldName->text(), QStringLiteral("VER Torvix 000.038"));
    EXPECT_EQ(d.lbNewName->text(), ImageVersion);
    EXPECT_FALSE(d.lbTimeAfter->isVisible());

    f.rig.Emulator().ClearLog();
    d.btnUpdateVer->click();
    EXPECT_FALSE(d.btnUpdateVer->isEnabled());
    EXPECT_TRUE(d.lbTimeAfter->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return f.mode() == 3; }, 45s)) << d.lbError->text().toStdString();

    const auto commands = f.rig.Emulator().Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "BL");
    EXPECT_EQ(commands[1], "EE");
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 2, commands.end()),
              (std::vector<std::string>{hexrec::Group(4, hexrec::Slice(rows, 4, 8)), hexrec::Group(8, hexrec::Slice(rows, 8, 12)),
                                        hexrec::Group(0, hexrec::Slice(rows, 0, 4))}));
    const BootState boot = f.rig.Emulator().Panel().boot;
    EXPECT_TRUE(boot.completed);
    EXPECT_EQ(boot.Image(), hexrec::Flat(rows));

    EXPECT_EQ(d.lbError->text(), QStringLiteral("Перепрошивка успешно завершена!"));
    EXPECT_TRUE(d.lbError->styleSheet().contains(QStringLiteral("#008000")));
    EXPECT_EQ(d.btnExit->text(), QStringLiteral("Завершить перепрошивку"));
    EXPECT_TRUE(d.btnExit->isEnabled());
    EXPECT_FALSE(d.lbNewName->isVisible());
    EXPECT_EQ(d.lbOldName->text(), ImageVersion);
    EXPECT_EQ(f.rig.Window().StatusText(1), ImageVersion);
    EXPECT_EQ(d.RzProgressBar1->value(), d.RzProgressBar1->maximum());
    EXPECT_EQ(d.RzProgressBar1->maximum(), (13 - 1) / 4 + 103);

    // Exit reconnects without the connection dialogs; the flashed panel is offered nothing.
    bool dialogsShown = false;
    QPointer<QTimer> guard = noteConnectDialogs(dialogsShown);
    AnswerNextModal("TformExitMessage", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, 30s);
    d.btnExit->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(f.rig.Window().isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return f.rig.ActionEnabled("tbtnDisconnect") && f.mode() == 0 && f.workerIdle(); }));
    delete guard.data();
    EXPECT_FALSE(dialogsShown);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(WaitUntil([&] { return f.rig.Window().StatusText(1) == QStringLiteral("VER Torvix 000.045"); }));
}

TEST(UpdateOffer, BootLoaderDeviceWithAFailedLineAsksForTheSettingsOnExit) {
    // Four records only: the single group is the one of lines 1 to 4, record number 0000.
    const auto rows = hexrec::Rows(4);
    OfferFixture f(makeImage(rows));
    f.rig.Emulator().SetBootLoader(true);
    const std::string group = hexrec::Group(0, rows);
    f.rig.Emulator().SetReply(group, "+0001999OK\r\n");  // "OK", but another record number
    // A device answering from its boot loader leaves the page commands disabled.
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible(); }));
    EXPECT_FALSE(d.btnExit->isEnabled());  // a device without working firmware must be flashed
    EXPECT_EQ(d.lbOldName->text(), QStringLiteral("VER BootLdr 001.000"));

    f.rig.Emulator().ClearLog();
    d.btnUpdateVer->click();
    EXPECT_FALSE(d.btnExit->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return d.lbError->text() == QStringLiteral("В процессе перепрошивки возникли ошибки!"); }, 30s));
    EXPECT_EQ(f.mode(), 2);
    EXPECT_TRUE(d.lbError->styleSheet().contains(QStringLiteral("#FF0000")));
    EXPECT_TRUE(d.btnExit->isEnabled());
    EXPECT_FALSE(d.btnUpdateVer->isEnabled());

    const auto commands = f.rig.Emulator().Commands();
    EXPECT_EQ(countOf(commands, "BL"), 0);
    EXPECT_EQ(countOf(commands, "EE"), 1);
    EXPECT_EQ(countOf(commands, group), 3);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c[0] == 'W'; }), 3);
    EXPECT_FALSE(f.rig.Emulator().Panel().boot.completed);

    bool dialogsShown = false;
    QPointer<QTimer> guard = noteConnectDialogs(dialogsShown);
    d.btnExit->click();
    delete guard.data();
    EXPECT_TRUE(dialogsShown);
    EXPECT_FALSE(d.btnExit->isEnabled());
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(f.rig.Window().isEnabled());
    EXPECT_FALSE(f.rig.Window().Connected());
}

TEST(UpdateOffer, AShortRecordAtLineFiveIsSentWithItsOwnBytes) {
    // Four records of 16 bytes, then one of the bytes 11 22 33 44 at image line 5: its group is
    // W, 0004, a colon, the four bytes, a colon and the check 44. The first group's echo is
    // refused, so the flashing ends there without the final wait.
    QStringList image = makeImage(hexrec::Rows(4));
    image.insert(5, QString::fromStdString(hexrec::Record(0x40, {0x11, 0x22, 0x33, 0x44})));
    OfferFixture f(image);
    f.rig.Emulator().SetReply(hexrec::Group(0, hexrec::Rows(4)), "+0001999OK\r\n");
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible() && f.workerIdle(); }));
    f.rig.Emulator().ClearLog();
    d.btnUpdateVer->click();
    ASSERT_TRUE(WaitUntil([&] { return !d.Flashing(); }, 30s));

    const auto commands = f.rig.Emulator().Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[2], "W0004:11223344:44");
    EXPECT_EQ(f.rig.Emulator().Panel().boot.groups.at(4), "11223344");
}

TEST(UpdateOffer, DecliningKeepsTheConnection) {
    OfferFixture f(makeImage(hexrec::Rows(4)));
    // The offer disables the page commands at once: wait for the dialog, not for the buttons.
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible() && f.workerIdle(); }));
    EXPECT_FALSE(f.rig.Window().isEnabled());
    TController* controller = f.rig.Window().Controller();
    f.rig.Emulator().ClearLog();

    d.btnExit->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(f.rig.Window().isEnabled());
    EXPECT_EQ(f.mode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return f.rig.ActionEnabled("tbtnRead") && f.rig.ActionEnabled("tbtnDisconnect"); }));
    EXPECT_EQ(f.rig.Window().Controller(), controller);
    EXPECT_FALSE(hasPrefix(f.rig.Emulator().Commands(), "id="));
    EXPECT_FALSE(hasPrefix(f.rig.Emulator().Commands(), "BL"));
}

// A close of the main window while the offered update flashes: the window stays open and
// connected until the update window is left, then the program closes instead of connecting again.
TEST(UpdateOffer, CloseWhileFlashingClosesTheProgramOnceTheWindowIsLeft) {
    const auto rows = hexrec::Rows(9);
    OfferFixture f(makeImage(rows));
    TformMain& window = f.rig.Window();
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible() && f.workerIdle(); }));
    d.btnUpdateVer->click();
    ASSERT_TRUE(WaitUntil([&] { return hasPrefix(f.rig.Emulator().Commands(), "W"); }, 30s));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Connected());
    ASSERT_TRUE(WaitUntil([&] { return f.mode() == 3; }, 45s)) << d.lbError->text().toStdString();
    EXPECT_TRUE(f.rig.Emulator().Panel().boot.completed);
    EXPECT_TRUE(window.isVisible());

    bool dialogsShown = false;
    QPointer<QTimer> guard = noteConnectDialogs(dialogsShown);
    AnswerNextModal("TformExitMessage", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, 30s);
    f.rig.Emulator().ClearLog();
    d.btnExit->click();
    EXPECT_TRUE(WaitUntil([&] { return !window.isVisible(); }));
    delete guard.data();
    EXPECT_FALSE(dialogsShown);
    EXPECT_FALSE(window.Connected());
    // The disconnect's exit sequence, and no new connection.
    EXPECT_EQ(f.rig.Emulator().Commands(), std::vector<std::string>{"rb"});
    const QStringList said = f.rig.LogLines().filter(
        QStringLiteral("Программа будет закрыта, когда будет закрыто окно «Перепрошивка панели»."));
    EXPECT_EQ(said.size(), 1) << f.rig.LogLines().join(u'\n').toStdString();
}

TEST(UpdateOffer, CyrillicVersionTextShowsAsSentInWindows1251) {
    OfferFixture f(makeImage(hexrec::Rows(4)));
    // "VER ТОРВИКС ГРАНД 000.039", the Cyrillic letters one Windows-1251 byte each.
    f.rig.Emulator().UpdatePanel(
        [](PanelState& p) { p.versionText = "VER \xD2\xCE\xD0\xC2\xC8\xCA\xD1 \xC3\xD0\xC0\xCD\xC4 000.039"; });
    const QString version = QStringLiteral("VER ТОРВИКС ГРАНД 000.039");
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible() && f.workerIdle(); }));
    EXPECT_EQ(d.lbOldName->text(), version);
    EXPECT_TRUE(WaitUntil([&] { return f.rig.Window().StatusText(1) == version; }))
        << f.rig.Window().StatusText(1).toStdString();
}

TEST(UpdateOffer, ExitWhileFlashingStopsTheThreadWithoutAVerdict) {
    const auto rows = hexrec::Rows(60);
    OfferFixture f(makeImage(rows));
    // The offer disables the page commands at once: wait for the dialog, not for the buttons.
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible() && f.workerIdle(); }));
    f.rig.Emulator().ClearLog();
    d.btnUpdateVer->click();
    auto groupsSent = [&] {
        const auto commands = f.rig.Emulator().Commands();
        return std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c[0] == 'W'; });
    };
    ASSERT_TRUE(WaitUntil([&] { return groupsSent() >= 1; }, 30s));
    EXPECT_TRUE(d.btnExit->isEnabled());

    bool dialogsShown = false;
    QPointer<QTimer> guard = noteConnectDialogs(dialogsShown);
    AnswerNextModal("TformExitMessage", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, 30s);
    d.btnExit->click();
    delete guard.data();
    // Stopped under way: no success or failure text, the mode says failed, and the
    // reconnect asks for the settings.
    EXPECT_FALSE(d.Flashing());
    EXPECT_EQ(d.lbError->text(), QStringLiteral("Идет загрузка новой версии прошивки..."));
    EXPECT_EQ(f.mode(), 2);
    EXPECT_TRUE(dialogsShown);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(f.rig.Window().isEnabled());
    const long sent = groupsSent();
    EXPECT_LT(sent, 15);  // the image has 15 groups; the stop came long before the last
    EXPECT_FALSE(f.rig.Emulator().Panel().boot.completed);
}

// The line goes while the image is being written: the flashing fails, and the disconnect that
// the exit runs sends its exit sequence over no dead port and reports nothing.
TEST(UpdateOffer, ALineLostWhileFlashingLeavesADisconnectThatReportsNothing) {
    OfferFixture f(makeImage(hexrec::Rows(60)));
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible() && f.workerIdle(); }));
    d.btnUpdateVer->click();
    ASSERT_TRUE(WaitUntil([&] { return hasPrefix(f.rig.Emulator().Commands(), "W"); }, 30s));
    f.rig.Emulator().CloseLine();
    ASSERT_TRUE(WaitUntil([&] { return d.lbError->text() == QStringLiteral("В процессе перепрошивки возникли ошибки!"); }, 60s));
    const auto linesBefore = f.rig.LogLines().size();

    bool dialogsShown = false;
    QPointer<QTimer> guard = noteConnectDialogs(dialogsShown);
    AnswerNextModal("TformExitMessage", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, 30s);
    d.btnExit->click();
    delete guard.data();
    EXPECT_TRUE(dialogsShown);
    EXPECT_FALSE(f.rig.Window().Connected());
    const QStringList after = f.rig.LogLines().mid(linesBefore);
    EXPECT_TRUE(after.filter(QStringLiteral("Ошибка")).isEmpty()) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.filter(QStringLiteral("Unable")).isEmpty()) << after.join(u'\n').toStdString();
}

class RefusedImageTest : public ::testing::TestWithParam<hexrec::BadImage> {};

TEST_P(RefusedImageTest, FailsBeforeAnyCommand) {
    const hexrec::BadImage& bad = GetParam();
    QStringList image{ImageVersion};
    for (const std::string& line : bad.lines) image << QString::fromStdString(line);
    OfferFixture f(image);
    // The offer disables the page commands at once: wait for the dialog, not for the buttons.
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible() && f.workerIdle(); }));
    f.rig.Emulator().ClearLog();
    d.btnUpdateVer->click();
    ASSERT_TRUE(WaitUntil([&] { return !d.Flashing(); }));

    // Not a frame reached the device: no "BL", no "EE", no line group.
    EXPECT_EQ(f.rig.Emulator().Commands(), std::vector<std::string>{});
    EXPECT_EQ(f.rig.Emulator().Panel().boot.eraseCount, 0);
    EXPECT_EQ(f.mode(), 2);
    EXPECT_TRUE(d.lbError->text().startsWith(QStringLiteral("В процессе перепрошивки возникли ошибки!")));
    EXPECT_TRUE(d.lbError->styleSheet().contains(QStringLiteral("#FF0000")));
    // The image's line 1 is its version line, so record line i is line i + 2 of the image.
    if (bad.faultIndex >= 0) {
        EXPECT_TRUE(d.lbError->text().contains(QStringLiteral("Строка %1: ").arg(bad.faultIndex + 2)))
            << d.lbError->text().toStdString();
    }
    EXPECT_TRUE(d.btnExit->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(UpdateOffer, RefusedImageTest, ::testing::ValuesIn(hexrec::BadImages()),
                         [](const auto& info) { return std::string(info.param.name); });

// This build embeds no image, so no update can be offered to a panel in its boot loader. The
// log pane says where the device is and what the user can do: the service menu's firmware item
// while that menu is shown (the installation's service phrase in current.ini), else disconnect.
class BootLoaderWithoutAnImage : public ::testing::TestWithParam<bool> {};

TEST_P(BootLoaderWithoutAnImage, LeavesTheDisconnect) {
    const bool serviceMenu = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    if (serviceMenu) {
        rig.Window().close();  // its current.ini is written now, not over ours below
        TIniFile install(rig.Folder() + "install.ini");
        install.WriteString("Install", "ServicePhrase", "Service-42");
        ASSERT_TRUE(install.UpdateFile());
        TIniFile current(rig.Folder() + "current.ini");
        current.WriteString("Update", "UpdatePanelVersion", "Service-42");
        ASSERT_TRUE(current.UpdateFile());
        rig.Restart();
    }
    ASSERT_EQ(qobject_cast<QAction*>(rig.Window().WindowControl(QStringLiteral("mnuUpdate")))->isVisible(), serviceMenu);
    rig.Emulator().SetBootLoader(true);
    rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    ASSERT_TRUE(WaitUntil([&] { return rig.ActionEnabled("tbtnDisconnect"); }));
    EXPECT_TRUE(rig.ActionEnabled("mnuDisconnect"));
    EXPECT_FALSE(rig.ActionEnabled("tbtnConnect"));
    EXPECT_FALSE(rig.ActionEnabled("tbtnRead"));
    EXPECT_FALSE(rig.UpdateWindows().formUpdateIns().isVisible());
    const auto bootLoaderLines = [&] { return rig.LogLines().filter(QStringLiteral("режиме загрузчика")); };
    ASSERT_TRUE(WaitUntil([&] { return bootLoaderLines().size() == 1; })) << rig.LogLines().join(u'\n').toStdString();
    const QString line = bootLoaderLines().front();
    EXPECT_TRUE(line.contains(QStringLiteral("рабочей прошивки в нём нет"))) << line.toStdString();
    if (serviceMenu) {
        EXPECT_TRUE(line.endsWith(QStringLiteral(
            "Запишите прошивку через сервисное меню (пункт «Обновление версии прошивки») или отключитесь.")))
            << line.toStdString();
    } else {
        EXPECT_FALSE(line.contains(QStringLiteral("сервисное меню"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Обновление версии прошивки"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("отключитесь"))) << line.toStdString();
    }

    // The disconnect button works (a disabled action would not trigger), and the panel can be
    // connected again once it runs its firmware.
    qobject_cast<QAction*>(rig.Window().WindowControl(QStringLiteral("tbtnDisconnect")))->trigger();
    EXPECT_TRUE(rig.ActionEnabled("tbtnConnect"));
    EXPECT_FALSE(rig.Window().Connected());
    rig.Emulator().SetBootLoader(false);
    rig.Connect(2);
    EXPECT_TRUE(rig.ActionEnabled("tbtnRead"));
}

INSTANTIATE_TEST_SUITE_P(UpdateOffer, BootLoaderWithoutAnImage, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ServiceMenuShown" : "ServiceMenuHidden"); });

}  // namespace
