// The output-queue drain and its appliers on real controls.
#include "engine/OutArray.h"
#include "ui/ControlAppliers.h"
#include "ui/FormIncl.h"
#include "ui/QtApp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the main window during a drain: each vector records, in arrival order, what the
// drain passed to one window-level callback, so a test can check status panel texts, message texts
// and tri-slider calls after the drain returns.
struct Drained {
    std::vector<std::pair<int, QString>> status;
    std::vector<QString> messages;
    std::vector<std::tuple<QObject*, QString, int>> sliders;
};

// Builds a TDrainContext whose three callbacks append into `d`. They capture `d` by reference, so
// `d` must outlive every drain that uses the context. A test may still replace one callback
// afterwards, as the message-box test does with ShowMessage.
TDrainContext contextFor(Drained& d) {
    TDrainContext c;
    c.SetStatusText = [&d](int panel, const QString& text) { d.status.emplace_back(panel, text); };
    c.ShowMessage = [&d](const QString& text) { d.messages.push_back(text); };
    c.ApplyTriSlider = [&d](QObject* s, const QString& text, int value) { d.sliders.emplace_back(s, text, value); };
    return c;
}

} // namespace

// Only "true" in any letter case or a non-zero integer such as "-7" reads as true. Any other text,
// including "enabletrue" and the empty string, reads as false rather than failing.
TEST(TextReadings, BoolIntAndColour) {
    QtApp();
    const std::pair<const char*, bool> bools[] = {{"true", true}, {"TRUE", true}, {"False", false}, {"1", true},
                                                  {"0", false}, {"-7", true}, {"enabletrue", false}, {"", false}};
    for (const auto& [text, value] : bools) EXPECT_EQ(Appliers::TextAsBool(text), value) << text;

    // TextAsInt takes decimal or "$"-prefixed hex, so "$1F" is 1*16+15 = 31. Empty text, a
    // fraction and a bare "$" all throw EApplyError.
    EXPECT_EQ(Appliers::TextAsInt("42"), 42);
    EXPECT_EQ(Appliers::TextAsInt("$1F"), 31);
    EXPECT_EQ(Appliers::TextAsInt("-3"), -3);
    for (const char* bad : {"abc", "", "1.5", "$"}) EXPECT_THROW(Appliers::TextAsInt(bad), EApplyError) << bad;

    EXPECT_EQ(Appliers::TextAsColor("clGreen"), QColor(0, 128, 0));
    EXPECT_EQ(Appliers::TextAsColor("clRed"), QColor(255, 0, 0));
    EXPECT_EQ(Appliers::TextAsColor("$0000FF"), QColor(255, 0, 0));  // laid out as 0x00BBGGRR
    // 16711680 is 0xFF0000, so in the 0x00BBGGRR layout its set byte is the blue one.
    EXPECT_EQ(Appliers::TextAsColor("16711680"), QColor(0, 0, 255));
    EXPECT_THROW(Appliers::TextAsColor("greenish"), EApplyError);
}

// Rows are applied in order and some depend on earlier rows: the label must still read its first
// caption after "enablefalse", and the combo must keep index 2. A combo takes its text as an item
// index.
TEST(ControlText, EachControlKindTakesItsValueOrCommand) {
    QtApp();
    QWidget root;
    auto* label = new QLabel(&root);
    auto* combo = new QComboBox(&root);
    combo->addItems({"a", "b", "c"});
    auto* edit = new QLineEdit(&root);
    auto* masked = new QLineEdit(&root);
    masked->setInputMask("9999");
    auto* spin = new QSpinBox(&root);
    auto* check = new QCheckBox(&root);
    auto* radio = new QRadioButton(&root);
    auto* button = new QPushButton(&root);
    auto* bar = new QProgressBar(&root);
    auto* memo = new QPlainTextEdit(&root);
    auto* tree = new QTreeWidget(&root);
    auto* group = new QGroupBox(&root);
    group->hide();

    struct Case {
        QObject* control;
        QString text;
        std::function<bool()> holds;
    };
    // "enablefalse" and "enabletrue" only toggle enablement on labels, combos and buttons. A
    // checkbox instead reads "enabletrue" as a bool text, which is false, so it stays unchecked. A
    // hidden group box becomes visible on "Show".
    const Case cases[] = {
        {label, "Связь", [&] { return label->text() == "Связь"; }},
        {label, "enablefalse", [&] { return !label->isEnabled() && label->text() == "Связь"; }},
        {label, "enabletrue", [&] { return label->isEnabled(); }},
        {combo, "2", [&] { return combo->currentIndex() == 2; }},
        {combo, "enablefalse", [&] { return !combo->isEnabled() && combo->currentIndex() == 2; }},
        {edit, "0050", [&] { return edit->text() == "0050"; }},
        // Edits obey no command text: the repaint text becomes their text.
        {edit, RepaintText, [&] { return edit->text() == RepaintText; }},
        {masked, "1234", [&] { return masked->text() == "1234"; }},
        {spin, "7", [&] { return spin->value() == 7; }},
        {check, "enabletrue", [&] { return !check->isChecked(); }},
        {check, "TRUE", [&] { return check->isChecked(); }},
        {check, "0", [&] { return !check->isChecked(); }},
        {check, "1", [&] { return check->isChecked(); }},
        {radio, "true", [&] { return radio->isChecked(); }},
        {button, "false", [&] { return !button->isEnabled(); }},
        {button, "enabletrue", [&] { return button->isEnabled(); }},
        {bar, "55", [&] { return bar->value() == 55; }},
        {memo, "line one", [&] { return memo->toPlainText() == "line one"; }},
        {tree, "false", [&] { return !tree->isEnabled(); }},
        {group, "Show", [&] { return !group->isHidden(); }},
    };
    for (const Case& c : cases) {
        Appliers::ApplyControlText(c.control, c.text);
        // The message names the control's class and the applied text, so a failing row can be told
        // apart from rows on the same control.
        EXPECT_TRUE(c.holds()) << c.control->metaObject()->className() << " <- " << c.text.toStdString();
    }
}

// One caption turns the label's text red and the other turns it green. Any other text changes only
// the label's text, so the last connection colour stays in place.
TEST(ControlText, ConnectionCaptionsColourTheLabelAndTheColourStays) {
    QtApp();
    QLabel label;
    Appliers::ApplyControlText(&label, "СОЕДИНЕНИЕ РАЗОРВАНО");
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    Appliers::ApplyControlText(&label, "Другой текст");
    EXPECT_EQ(label.text(), "Другой текст");
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    Appliers::ApplyControlText(&label, "СОЕДИНЕНИЕ УСТАНОВЛЕНО");
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

// "Click" is matched without regard to letter case and fires the signal even on a disabled
// control: the button is clicked once and the action triggered twice. A bool text afterwards still
// sets the action's enablement.
TEST(ControlText, ClickPressesAlsoADisabledButtonOrAction) {
    QtApp();
    QPushButton button;
    QAction action(nullptr);
    int pressed = 0, triggered = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++pressed; });
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    button.setEnabled(false);
    action.setEnabled(false);
    Appliers::ApplyControlText(&button, "Click");
    Appliers::ApplyControlText(&action, "CLICK");
    Appliers::ApplyControlText(&action, "click");
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(triggered, 2);
    Appliers::ApplyControlText(&action, "true");
    EXPECT_TRUE(action.isEnabled());
}

// On a TformIncl page, "false" neither hides nor disables it; only "Show" brings it up.
TEST(ControlText, ShowBringsAPageToTheFrontAndOtherTextsDoNothing) {
    QtApp();
    QWidget pane;
    TformIncl page(QStringLiteral("formZones"), &pane);
    page.hide();
    Appliers::ApplyControlText(&page, "false");
    EXPECT_TRUE(page.isHidden());
    EXPECT_TRUE(page.isEnabled());
    Appliers::ApplyControlText(&page, "Show");
    EXPECT_FALSE(page.isHidden());
}

// Each queued element is applied on its own. An element that cannot be applied — a non-integer for
// the combo, a cell outside the 3x3 grid, a null control — is dropped without stopping the
// elements after it.
TEST(Drain, BadElementIsDroppedAloneAndTheRestAppliedInOrder) {
    QtApp();
    QComboBox combo;
    combo.addItems({"a", "b"});
    combo.setCurrentIndex(1);
    QLineEdit edit;
    QTableWidget grid(3, 3);
    QPlainTextEdit memo;
    QMenu menu;
    QTimer timer;
    TOutArray queue;
    queue.AddControl(&combo, "abc");           // no integer: dropped
    queue.AddControl(&edit, "after");          // still applied in the same drain
    queue.AddGrid(&grid, "x", 1, 2);
    queue.AddGrid(&grid, "far", 9, 9);         // outside the grid: dropped
    queue.AddMemo(&memo, "shown", true, false);
    // With the third argument false, the text never reaches the memo: the memo ends holding only
    // "shown".
    queue.AddMemo(&memo, "hidden", false, false);
    queue.AddComp(&menu, "false");
    queue.AddComp(&timer, "true");
    queue.AddStatus("VER 000.038", 1);
    // The queue takes value then text, but the callback receives text then value.
    queue.AddTriSlider(&edit, 512, "Position");
    queue.AddControl(nullptr, "lost");         // control gone: dropped
    // Added through the generic Add: a colour text applied to an edit sets its Base palette
    // colour, checked at the end of the test.
    queue.Add(std::make_unique<TControlOut>(&edit, "clRed", 11));
    queue.Add(std::make_unique<TOutElement>(12));  // unknown kind: taken and released

    Drained d;
    DrainOutArray(queue, contextFor(d));

    // A PeekKind of 0 shows the drain took every element, including the one of unknown kind.
    EXPECT_EQ(queue.PeekKind(), 0);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(edit.text(), "after");
    ASSERT_NE(grid.item(1, 2), nullptr);
    EXPECT_EQ(grid.item(1, 2)->text(), "x");
    EXPECT_EQ(memo.toPlainText(), "shown");
    EXPECT_FALSE(menu.menuAction()->isEnabled());
    EXPECT_TRUE(timer.isActive());
    ASSERT_EQ(d.status.size(), 1u);
    EXPECT_EQ(d.status[0], std::make_pair(1, QString("VER 000.038")));
    ASSERT_EQ(d.sliders.size(), 1u);
    EXPECT_EQ(std::get<1>(d.sliders[0]), "Position");
    EXPECT_EQ(std::get<2>(d.sliders[0]), 512);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 0, 0));
}

TEST(Drain, EmptiesThreeHundredElementsInOneTickInOrder) {
    QtApp();
    QPlainTextEdit memo;
    TOutArray queue;
    for (int i = 0; i < 300; ++i) queue.AddMemo(&memo, QString::number(i), true, false);
    Drained d;
    DrainOutArray(queue, contextFor(d));
    const QStringList lines = memo.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 300);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(lines[i], QString::number(i));
}

// ShowMessage is called before the next element is applied. The replaced callback sees the edit
// still empty, and the element queued behind the message is applied only after the callback
// returns.
TEST(Drain, ElementsBehindAMessageBoxWaitUntilItIsClosed) {
    QtApp();
    QLineEdit edit;
    TOutArray queue;
    queue.AddMsg("Внимание");
    queue.AddControl(&edit, "later");
    Drained d;
    TDrainContext c = contextFor(d);
    QString textWhileOpen = "unset";
    c.ShowMessage = [&](const QString&) { textWhileOpen = edit.text(); };
    DrainOutArray(queue, c);
    EXPECT_EQ(textWhileOpen, "");
    EXPECT_EQ(edit.text(), "later");
}

// A trailing "\r" or "\r\n" is removed before the line is appended, so the memo holds two lines
// with no stray carriage returns.
TEST(Drain, LoggedLinesLoseTheirLineEnds) {
    QtApp();
    QPlainTextEdit memo;
    Appliers::ApplyMemoLine(&memo, "#com<-: +0001v\r", true);
    Appliers::ApplyMemoLine(&memo, "@com->: +0001:OK\r\n", true);
    EXPECT_EQ(memo.toPlainText(), "#com<-: +0001v\n@com->: +0001:OK");
}
