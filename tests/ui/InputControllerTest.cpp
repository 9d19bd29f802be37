/*
 * Tests the key filter of TInputController in two ways. The static Passes check runs on a table of
 * synthetic key presses in decimal and hex mode. The filter installed on a real QLineEdit is
 * driven by sent key presses and judged by the text left in the field. Installing a second mode
 * must leave the field with a single controller.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "QtApp.h"
#include "ui/InputController.h"

namespace {

using Mode = TInputController::Mode;

// One synthetic key press with the verdict expected from each mode; its name also names the test
// instance through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    bool digits;  // passes DigitsOnly
    bool hex;     // passes HexDigitsOnly
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputControllerTest : public ::testing::TestWithParam<KeyCase> {
protected:
    // The QApplication must exist before any QKeyEvent is built; QtApp creates it once, on the
    // first call.
    void SetUp() override { QtApp(); }
};

TEST_P(InputControllerTest, FiltersKey)
{
    const KeyCase& c = GetParam();
    // fromLatin1 makes each byte one character, and an empty text gives an event that carries no
    // text.
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
    EXPECT_EQ(TInputController::Passes(Mode::Digits, event), c.digits);
    EXPECT_EQ(TInputController::Passes(Mode::HexDigits, event), c.hex);
}

// LeftArrow and CtrlVWithoutText both carry empty text but get opposite verdicts, so the verdict
// cannot rest on the text alone; key and modifiers count too.
INSTANTIATE_TEST_SUITE_P(
    Keys, InputControllerTest,
    ::testing::Values(
        KeyCase{"Seven", Qt::Key_7, Qt::NoModifier, "7", true, true},
        KeyCase{"Zero", Qt::Key_0, Qt::NoModifier, "0", true, true},
        KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", true, true},
        KeyCase{"UpperA", Qt::Key_A, Qt::ShiftModifier, "A", false, true},
        KeyCase{"LowerA", Qt::Key_A, Qt::NoModifier, "a", false, true},
        KeyCase{"UpperF", Qt::Key_F, Qt::ShiftModifier, "F", false, true},
        KeyCase{"UpperG", Qt::Key_G, Qt::ShiftModifier, "G", false, false},
        KeyCase{"Minus", Qt::Key_Minus, Qt::NoModifier, "-", false, false},
        KeyCase{"Blank", Qt::Key_Space, Qt::NoModifier, " ", false, false},
        KeyCase{"CtrlV", Qt::Key_V, Qt::ControlModifier, "\x16", false, false},
        KeyCase{"CtrlVWithoutText", Qt::Key_V, Qt::ControlModifier, "", false, false},
        KeyCase{"CtrlA", Qt::Key_A, Qt::ControlModifier, "\x01", false, false},
        KeyCase{"Cyrillic", Qt::Key_unknown, Qt::NoModifier, "\xd0", false, false},
        KeyCase{"LeftArrow", Qt::Key_Left, Qt::NoModifier, "", true, true},
        KeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", true, true},
        KeyCase{"Enter", Qt::Key_Return, Qt::NoModifier, "\r", true, true},
        KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends only the press, with no release; sendEvent delivers it synchronously, so the field's text
// can be read right after.
void type(QLineEdit& edit, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&edit, &press);
}

TEST(InputControllerEditTest, InstalledFilterKeepsTheFieldToItsDigits)
{
    QtApp();
    QLineEdit digits;
    TInputController::DigitsOnly(&digits);
    // Only the two digit keys get through, so the field ends up as "12".
    const std::vector<std::pair<int, const char*>> keys{
        {Qt::Key_1, "1"}, {Qt::Key_A, "a"}, {Qt::Key_Minus, "-"}, {Qt::Key_Space, " "}, {Qt::Key_2, "2"}};
    for (const auto& [key, text] : keys)
        type(digits, key, Qt::NoModifier, text);
    EXPECT_EQ(digits.text(), "12");
    type(digits, Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(digits.text(), "1");

    // Ctrl+V pastes into a plain field but not into a filtered one.
    QApplication::clipboard()->setText("55");
    // The unfiltered field is the control: its ASSERT proves Ctrl+V pastes in this environment, so
    // the filtered field staying "1" comes from the filter, not from the clipboard.
    QLineEdit plain;
    type(plain, Qt::Key_V, Qt::ControlModifier, "\x16");
    ASSERT_EQ(plain.text(), "55");
    type(digits, Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(digits.text(), "1");

    // Installing the hexadecimal filter replaces the decimal one; letters keep their case.
    TInputController::HexDigitsOnly(&digits);
    type(digits, Qt::Key_A, Qt::NoModifier, "a");
    type(digits, Qt::Key_F, Qt::ShiftModifier, "F");
    type(digits, Qt::Key_G, Qt::ShiftModifier, "G");
    EXPECT_EQ(digits.text(), "1aF");
    // Exactly one TInputController child after the second install shows that installing replaces
    // the filter rather than stacking another one.
    EXPECT_EQ(digits.findChildren<TInputController*>().size(), 1);
}

}  // namespace
