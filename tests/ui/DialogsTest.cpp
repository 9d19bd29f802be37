/*
 * Exercises the two connection dialogs on real widgets: TformConnectionType, which picks one of
 * three link types with radio buttons, and TdlgConnect, which holds port, speed, numbers and
 * master keys. Both load from and save to a TIniFile built from text in memory. Helpers run a
 * dialog modally with an action queued from a timer, and send key events straight to widgets. On
 * TdlgConnect, the three link flags set before LoadFromIni or SaveToIni decide which ini keys fill
 * which fields and which keys are written.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <array>
#include <functional>

#include "QtApp.h"
#include "ui/DlgConnect.h"
#include "ui/FormConnectionType.h"
#include "ui/IniFile.h"
#include "ui/KeyProtection.h"

namespace {

// Builds an ini with an empty path, filled from `text`, so each test starts from exactly the
// section text it states.
TIniFile iniOf(const QString& text)
{
    TIniFile ini(QString{});
    ini.SetText(text);
    return ini;
}

// Runs the dialog modally; `act` runs once the dialog is up and must close it.
int runModal(QDialog& dialog, const std::function<void()>& act)
{
    // A zero-delay single shot fires only once exec() has started its event loop. Because the
    // dialog is the context object, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&] {
        act();
        if (dialog.isVisible()) {  // not closed: end the loop so the test fails, not hangs
            ADD_FAILURE() << "dialog still open";
            dialog.done(-1);
        }
    });
    return dialog.exec();
}

void pressKey(QWidget* target, int key)
{
    // Sends only a key press, straight to `target`, without going through focus. The dialogs react
    // to the press alone.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

class DialogsTest : public ::testing::Test {
protected:
    // The Qt application object must exist before any widget in the test is built.
    void SetUp() override { QtApp(); }
    TempConfigHome home;
};

// --- link-type dialog -------------------------------------------------------------------

struct TypeCase {
    const char* name;
    const char* section;
    // The expected checked state of rbType1, rbType2 and rbType3 after the load.
    std::array<bool, 3> checked;
};

// Lets gtest print a case by its name instead of by its raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectTypeLoadTest : public DialogsTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ConnectTypeLoadTest, LoadsTheLinkType)
{
    TformConnectionType dlg;
    dlg.rbType3->setChecked(true);  // whatever was shown before must not survive the load
    TIniFile ini = iniOf(QString::fromUtf8(GetParam().section));
    dlg.LoadFromIni(ini);
    EXPECT_EQ(dlg.rbType1->isChecked(), GetParam().checked[0]);
    EXPECT_EQ(dlg.rbType2->isChecked(), GetParam().checked[1]);
    EXPECT_EQ(dlg.rbType3->isChecked(), GetParam().checked[2]);
}

// The section name is matched without regard to letter case. When several keys are 1, the
// highest-numbered one wins whatever the order in the file, as "OneAndThree" shows with keys
// listed 3,2,1. A non-integer value makes the load fall back to rbType2, the same as a missing
// section, while all zeros leave no button checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectTypeLoadTest,
    ::testing::Values(
        TypeCase{"NoSectionGivesThePanel", "", {false, true, false}},
        TypeCase{"Converter", "[ConnectType]\n1=1\n2=0\n3=0\n", {true, false, false}},
        TypeCase{"ViaConverter", "[connecttype]\n1=0\n2=0\n3=1\n", {false, false, true}},
        TypeCase{"LastTrueKeyWins", "[ConnectType]\n1=1\n2=1\n3=1\n", {false, false, true}},
        TypeCase{"OneAndThree", "[ConnectType]\n3=1\n2=0\n1=1\n", {false, false, true}},
        TypeCase{"AllFalseLeavesNone", "[ConnectType]\n1=0\n2=0\n3=0\n", {false, false, false}},
        TypeCase{"NoIntegerGivesDefault", "[ConnectType]\n1=1\n2=yes\n3=0\n", {false, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialog opens with rbType2 checked. After the caption click, SaveToIni rewrites the existing
// key 3 in place, appends keys 1 and 2 after it and ends the text with a blank line. Label1Click
// then checks rbType1.
TEST_F(DialogsTest, ConnectTypeStartsOnThePanelAndSavesItsState)
{
    TformConnectionType dlg;
    EXPECT_EQ(dlg.windowTitle(), "Тип подключения");
    EXPECT_TRUE(dlg.rbType2->isChecked());
    EXPECT_EQ(dlg.rbType2->text(), "Торвикс");
    EXPECT_EQ(dlg.Label1->text(), "Преобразователь RS485 с гальванической развязкой ");
    EXPECT_EQ(dlg.Button1->text(), "ОК");
    EXPECT_EQ(dlg.Button2->text(), "Отмена");

    // A click on a caption label checks its button.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The release carries no pressed button, as a real one would; the click is the press and
    // release pair sent to Label2.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.Label2, &press);
    QApplication::sendEvent(dlg.Label2, &release);
    EXPECT_TRUE(dlg.rbType3->isChecked());
    EXPECT_FALSE(dlg.rbType2->isChecked());

    TIniFile ini = iniOf("[ConnectType]\n3=0\n");
    dlg.SaveToIni(ini);
    EXPECT_EQ(ini.ToText(), "[ConnectType]\n3=1\n1=0\n2=0\n\n");

    dlg.Label1Click();
    dlg.SaveToIni(ini);
    EXPECT_EQ(ini.ToText(), "[ConnectType]\n3=0\n1=1\n2=0\n\n");
}

// Only Button2, which rejects, and Button1, which accepts, end the dialog. Escape and Return leave
// it open.
TEST_F(DialogsTest, ConnectTypeButtonsCloseButEnterAndEscDoNot)
{
    TformConnectionType dlg;
    EXPECT_EQ(runModal(dlg, [&] { dlg.Button2->click(); }), QDialog::Rejected);
    EXPECT_EQ(runModal(dlg, [&] {
                  pressKey(&dlg, Qt::Key_Escape);
                  pressKey(&dlg, Qt::Key_Return);
                  EXPECT_TRUE(dlg.isVisible());
                  dlg.Button1->click();
              }),
              QDialog::Accepted);
}

// --- connection dialog -------------------------------------------------------------------

enum Link { None, Converter, Device, Via };

void setLink(TdlgConnect& dlg, Link link)
{
    // The three flags are set mutually exclusive; None clears all of them.
    dlg.LinkConverter = link == Converter;
    dlg.LinkDevice = link == Device;
    dlg.LinkDeviceViaConverter = link == Via;
}

// With an empty ini the port text stays empty, the list is sorted, and speed, object number and
// key show their defaults. For Device the four RS485 widgets stay hidden, and OK is both the
// default button and the focus.
TEST_F(DialogsTest, FirstConnectShowsTheDefaults)
{
    TdlgConnect dlg;
    EXPECT_FALSE(dlg.LinkConverter || dlg.LinkDevice || dlg.LinkDeviceViaConverter);
    EXPECT_EQ(dlg.windowTitle(), "Соединение");
    dlg.SetPortList({"/dev/ttyUSB1", "/dev/ttyACM0"});
    setLink(dlg, Device);
    TIniFile ini(QString{});
    dlg.LoadFromIni(ini);

    EXPECT_EQ(dlg.ComPorts->currentText(), "");
    EXPECT_EQ(dlg.ComPorts->itemText(0), "/dev/ttyACM0");  // the list is sorted
    EXPECT_EQ(dlg.cbSpeed->currentText(), "19200");
    EXPECT_EQ(dlg.etObjN->text(), "0001");
    EXPECT_EQ(dlg.meMasterKey->text(), "9471");
    dlg.show();
    EXPECT_FALSE(dlg.etRS485Num->isVisible());
    EXPECT_FALSE(dlg.meMasterKeyRS485->isVisible());
    EXPECT_FALSE(dlg.Label5->isVisible());
    EXPECT_FALSE(dlg.lbMasterkeyRS485->isVisible());
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    EXPECT_EQ(dlg.focusWidget(), dlg.OKBtn);  // the dialog opens with the focus on OK
    dlg.close();
}

// A fresh dialog is built for each link. The four RS485 widgets are visible only for Via, checked
// after show() because isVisible needs a shown parent.
TEST_F(DialogsTest, RS485FieldsShowOnlyForThePanelThroughTheConverter)
{
    for (Link link : {None, Converter, Device, Via}) {
        TdlgConnect dlg;
        setLink(dlg, link);
        dlg.show();
        for (QWidget* w : {static_cast<QWidget*>(dlg.etRS485Num),
                           static_cast<QWidget*>(dlg.meMasterKeyRS485),
                           static_cast<QWidget*>(dlg.Label5),
                           static_cast<QWidget*>(dlg.lbMasterkeyRS485)})
            EXPECT_EQ(w->isVisible(), link == Via) << link << w->objectName().toStdString();
        dlg.close();
    }
}

struct FieldValues {
    const char* objN;
    const char* rs485Num;
    const char* key;
    const char* keyRS485;
};

TEST_F(DialogsTest, LoadFillsTheFieldsOfTheLinkType)
{
    QString torvix;
    // Stores the Torvix key in protected form, so the load must unprotect it to show "1111".
    ASSERT_TRUE(TKeyProtection::Protect("1111", torvix));
    const QString stored = "[Connect]\nComPort=/dev/ttyUSB7\nComSpeed=115200\nObjId=00A1\n"
                           "RS485Num=00B2\nMasterkeyTorvix=" + torvix + "\nMasterkeyRS485=2222\n";
    // Converter shows RS485Num in the object field and MasterkeyRS485 as its key, leaving the
    // RS485 fields at their defaults. Device and Via take ObjId and MasterkeyTorvix, and Via also
    // fills the RS485 key. None reads both numbers but leaves both keys at the default. ComSpeed
    // 115200 selects index 1.
    const std::vector<std::pair<Link, FieldValues>> cases{
        {Converter, {"00B2", "0001", "2222", "9471"}},
        {Device, {"00A1", "00B2", "1111", "9471"}},
        {Via, {"00A1", "00B2", "1111", "2222"}},
        {None, {"00A1", "00B2", "9471", "9471"}},
    };
    for (const auto& [link, want] : cases) {
        TdlgConnect dlg;
        dlg.SetPortList({"/dev/ttyUSB0"});
        setLink(dlg, link);
        TIniFile ini = iniOf(stored);
        dlg.LoadFromIni(ini);
        EXPECT_EQ(dlg.ComPorts->currentText(), "/dev/ttyUSB7") << link;  // kept though not listed
        EXPECT_EQ(dlg.cbSpeed->currentIndex(), 1) << link;
        EXPECT_EQ(dlg.etObjN->text(), want.objN) << link;
        EXPECT_EQ(dlg.etRS485Num->text(), want.rs485Num) << link;
        EXPECT_EQ(dlg.meMasterKey->text(), want.key) << link;
        EXPECT_EQ(dlg.meMasterKeyRS485->text(), want.keyRS485) << link;
    }
}

// An unknown speed leaves 19200 selected, and an empty ObjId keeps "0001". A value that looks
// protected but does not unprotect, or a non-digit value, leaves the default key. Four plain
// digits are taken as they stand.
TEST_F(DialogsTest, LoadFallbacks)
{
    struct Case {
        const char* name;
        const char* section;
        const char* speed;
        const char* objN;
        const char* key;
    };
    const std::vector<Case> cases{
        {"UnknownSpeedLeavesSelection", "[Connect]\nComSpeed=9600\n", "19200", "0001", "9471"},
        {"EmptyObjIdLeavesField", "[Connect]\nObjId=\n", "19200", "0001", "9471"},
        {"KeyThatDoesNotUnprotect", "[Connect]\nMasterkeyTorvix=sb1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
         "19200", "0001", "9471"},
        {"GarbageKey", "[Connect]\nMasterkeyTorvix=12ab\n", "19200", "0001", "9471"},
        {"PlainKey", "[Connect]\nMasterkeyTorvix=0042\n", "19200", "0001", "0042"},
    };
    for (const Case& c : cases) {
        TdlgConnect dlg;
        setLink(dlg, Device);
        TIniFile ini = iniOf(c.section);
        dlg.LoadFromIni(ini);
        EXPECT_EQ(dlg.cbSpeed->currentText(), c.speed) << c.name;
        EXPECT_EQ(dlg.etObjN->text(), c.objN) << c.name;
        EXPECT_EQ(dlg.meMasterKey->text(), c.key) << c.name;
    }
}

TEST_F(DialogsTest, SaveWritesOnlyTheKeysOfTheLinkTypeAndNeverAKeyInClear)
{
    const QString before = "[Connect]\nObjId=OLD1\nRS485Num=OLD2\nMasterkeyTorvix=5555\n"
                           "MasterkeyRS485=6666\n";
    struct Want {
        const char* objId;
        const char* rs485Num;
        const char* torvix;
        const char* rs485Key;
    };
    // Port and speed are written for every link. Converter writes the object field to RS485Num and
    // the key to MasterkeyRS485, leaving ObjId and the Torvix key untouched. Device writes ObjId,
    // RS485Num and the Torvix key; Via adds the RS485 key; None writes both numbers but no key.
    // Keys are written only through protection, so "3333" and "4444" never appear as text, and
    // ReadKey reads both protected and plain values.
    const std::vector<std::pair<Link, Want>> cases{
        {Converter, {"OLD1", "0C0D", "5555", "3333"}},
        {Device, {"0C0D", "0E0F", "3333", "6666"}},
        {Via, {"0C0D", "0E0F", "3333", "4444"}},
        {None, {"0C0D", "0E0F", "5555", "6666"}},
    };
    for (const auto& [link, want] : cases) {
        TdlgConnect dlg;
        setLink(dlg, link);
        dlg.ComPorts->setEditText("/dev/ttyS9");
        dlg.cbSpeed->setCurrentIndex(1);
        dlg.etObjN->setText("0C0D");
        dlg.etRS485Num->setText("0E0F");
        dlg.meMasterKey->setText("3333");
        dlg.meMasterKeyRS485->setText("4444");
        TIniFile ini = iniOf(before);
        dlg.SaveToIni(ini);

        const QString text = ini.ToText();
        EXPECT_FALSE(text.contains("3333") || text.contains("4444")) << text.toStdString();
        EXPECT_EQ(ini.ReadString("Connect", "ComPort", {}), "/dev/ttyS9");
        EXPECT_EQ(ini.ReadString("Connect", "ComSpeed", {}), "115200");
        EXPECT_EQ(ini.ReadString("Connect", "ObjId", {}), want.objId) << link;
        EXPECT_EQ(ini.ReadString("Connect", "RS485Num", {}), want.rs485Num) << link;
        EXPECT_EQ(TKeyProtection::ReadKey(ini, "Connect", "MasterkeyTorvix", "x"), want.torvix) << link;
        EXPECT_EQ(TKeyProtection::ReadKey(ini, "Connect", "MasterkeyRS485", "x"), want.rs485Key) << link;
    }
}

TEST_F(DialogsTest, EachLinkTypeFindsItsOwnNumbersAgain)
{
    // The converter's save goes to the RS485 keys, so the Device dialog still finds the plain
    // "0A0A" and "1212". The converter later finds its own values again.
    TIniFile ini = iniOf("[Connect]\nObjId=0A0A\nMasterkeyTorvix=1212\n");
    {
        TdlgConnect dlg;
        setLink(dlg, Converter);
        dlg.LoadFromIni(ini);
        dlg.etObjN->setText("BEEF");
        dlg.meMasterKey->setText("3434");
        dlg.SaveToIni(ini);
    }
    TdlgConnect panel;
    setLink(panel, Device);
    panel.LoadFromIni(ini);
    EXPECT_EQ(panel.etObjN->text(), "0A0A");
    EXPECT_EQ(panel.meMasterKey->text(), "1212");
    panel.SaveToIni(ini);  // the plain key goes back protected
    EXPECT_TRUE(ini.ReadString("Connect", "MasterkeyTorvix", {}).startsWith("sb1:"));

    TdlgConnect converter;
    setLink(converter, Converter);
    converter.LoadFromIni(ini);
    EXPECT_EQ(converter.etObjN->text(), "BEEF");
    EXPECT_EQ(converter.meMasterKey->text(), "3434");
}

TEST_F(DialogsTest, KeyNormalisation)
{
    // Spaces and underscores count as zeros ("12_4" gives "1204"), while empty or all-letter input
    // gives "0000".
    const std::vector<std::pair<const char*, const char*>> cases{
        {"__12", "0012"}, {"  12", "0012"}, {"____", "0000"}, {"12_4", "1204"},
        {"9471", "9471"}, {"abcd", "0000"}, {"", "0000"},     {"0007", "0007"}};
    for (const auto& [shown, want] : cases)
        EXPECT_EQ(TdlgConnect::NormalizeKey(shown), want) << shown;

    TdlgConnect dlg;
    // In the key fields, a cleared field shows four zeros and a lone digit is followed by three
    // zeros. Backspace puts a zero in place of the removed digit instead of shortening the text.
    for (QLineEdit* field : {dlg.meMasterKey, dlg.meMasterKeyRS485}) {
        field->clear();
        EXPECT_EQ(field->text(), "0000");  // cleared: four zeros at once
        field->setText("5");
        EXPECT_EQ(field->text(), "5000");  // three unfilled positions behind the digit
        field->setText("1234");
        field->setCursorPosition(4);
        pressKey(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), "1230");
        field->selectAll();
        pressKey(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), "0000");
    }
}

TEST_F(DialogsTest, NumberFieldsTakeHexDigitsInUpperCase)
{
    TdlgConnect dlg;
    for (QLineEdit* field : {dlg.etObjN, dlg.etRS485Num}) {
        field->clear();
        // "a", "1", "f" and "2" are taken and raised to upper case, "g" and "-" are refused, and
        // "3" no longer fits after four characters.
        for (const auto& [key, text] : std::vector<std::pair<int, const char*>>{
                 {Qt::Key_A, "a"}, {Qt::Key_G, "g"}, {Qt::Key_1, "1"}, {Qt::Key_Minus, "-"},
                 {Qt::Key_F, "f"}, {Qt::Key_2, "2"}, {Qt::Key_3, "3"}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(field, &press);
        }
        EXPECT_EQ(field->text(), "A1F2");  // at most four characters
    }
}

// Both Cancel and Escape reject. Return in the object field presses OK as the default button. The
// save then stores the object number in upper case and the key in protected form, read back
// through ReadKey.
TEST_F(DialogsTest, CancelRejectsAndOkStoresTheTypedValues)
{
    TdlgConnect dlg;
    setLink(dlg, Device);
    TIniFile ini(QString{});
    dlg.LoadFromIni(ini);
    EXPECT_EQ(runModal(dlg, [&] { dlg.CancelBtn->click(); }), QDialog::Rejected);
    EXPECT_EQ(runModal(dlg, [&] { pressKey(&dlg, Qt::Key_Escape); }), QDialog::Rejected);

    EXPECT_EQ(runModal(dlg,
                       [&] {
                           dlg.ComPorts->setEditText("/dev/ttyUSB3");
                           dlg.etObjN->setText("12ab");
                           dlg.meMasterKey->setText("2580");
                           pressKey(dlg.etObjN, Qt::Key_Return);  // Enter presses OK
                       }),
              QDialog::Accepted);
    dlg.SaveToIni(ini);
    EXPECT_EQ(ini.ReadString("Connect", "ComPort", {}), "/dev/ttyUSB3");
    EXPECT_EQ(ini.ReadString("Connect", "ObjId", {}), "12AB");
    EXPECT_EQ(TKeyProtection::ReadKey(ini, "Connect", "MasterkeyTorvix", {}), "2580");
}

}  // namespace
