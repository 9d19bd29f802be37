/*
 * Runs the network-number dialog of the keypad page. ShowForAdd and ShowForChange pass caption,
 * action text and field text to openFor, which disables the page's main window and shows the
 * dialog. Button1Click refuses a number another entry holds, then appends an entry or rewrites the
 * edited one. Button2Click moves the entries below the edited row up and lowers the count. Add,
 * change, delete and reject all end in finish, which enables the main window again and hides the
 * dialog, so one dialog serves every edit.
 */
#include "pages/FormKbdConfig.h"

#include "pages/FormKbds.h"
#include "ui/InputController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const QString AddCaption = QStringLiteral("Добавить");
const QString ChangeCaption = QStringLiteral("Изменить");
const QString DuplicateText = QStringLiteral("Клавиатура с таким № сети уже используется!");

// A hexadecimal text read as a number, an empty text as 0.
bool HexValue(const QString& text, int& value) {
    bool ok = false;
    // The leading "0" makes an empty text read as 0 and leaves other values unchanged: "1A" reads
    // as "01A", which is 26.
    value = (QStringLiteral("0") + text).toInt(&ok, 16);
    return ok;
}

// Upper-case hexadecimal padded to four digits: 26 gives "001A"; a value needing more digits is
// not cut.
QString Hex4(int value) { return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0')); }

} // namespace

TFormKbdConfig::TFormKbdConfig(TformKbds* page) : QDialog(page), page_(page) {
    setObjectName(QStringLiteral("formKbdConfig"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("№ в сети"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(4);
    Edit1->setFixedWidth(80);
    TInputController::HexDigitsOnly(Edit1);
    // Text that comes without a key press (an input method's) passes no key filter; the validator
    // keeps it to hexadecimal digits too.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,4}")), Edit1));
    Label1->setBuddy(Edit1);
    // Upper-cases the text in place. The early return stops the setText below from running this
    // handler again without end. The cursor is put back because setText moves it to the end.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int cursor = Edit1->cursorPosition();
        Edit1->setText(upper);
        Edit1->setCursorPosition(cursor);
    });

    Button1 = new QPushButton(AddCaption, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Удалить"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TFormKbdConfig::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormKbdConfig::Button2Click);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* field = new QHBoxLayout;
    field->addWidget(Label1);
    field->addWidget(Edit1);
    field->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(field);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormKbdConfig::ShowForAdd(int count) {
    // The proposal is in decimal digits: count 3 gives "0004", which Button1Click then reads as
    // hexadecimal 4. EditRow is not set here, since adding never reads it.
    openFor(QStringLiteral("Добавление Торвикс №") + QString::number(count + 1), AddCaption, false,
         QStringLiteral("%1").arg(count + 1, 4, 10, QLatin1Char('0')));
}

void TFormKbdConfig::ShowForChange(int row, const QString& text) {
    // EditRow is read by Button1Click, which skips this row in the duplicate check, and by
    // Button2Click, which deletes it.
    EditCol = 1;
    EditRow = row;
    openFor(QStringLiteral("Изменение Торвикс №") + QString::number(row), ChangeCaption, true, text);
}

void TFormKbdConfig::openFor(const QString& caption, const QString& action, bool deletable, const QString& text) {
    // The dialog is a window of the page's: disabling the main window disables it too, so it is
    // enabled again by itself (a window may be while its parent is not).
    page_->window()->setEnabled(false);
    setEnabled(true);
    Button2->setVisible(deletable);
    Button1->setText(action);
    setWindowTitle(caption);
    Edit1->setText(text);
    show();
    raise();
    activateWindow();
    Edit1->setFocus();
    Edit1->selectAll();
}

void TFormKbdConfig::finish() {
    page_->window()->setEnabled(true);
    hide();
}

void TFormKbdConfig::Button1Click() {
    // The mode comes from the button caption openFor set, so every path that opens the dialog must
    // go through openFor.
    const bool adding = Button1->text() == AddCaption;
    int value = 0;
    if (!HexValue(Edit1->text(), value)) return;  // the validator lets nothing else in

    // The count is read afresh at every step: the engine may change the list meanwhile.
    for (int i = 1; i <= page_->Count(); ++i) {
        if (!adding && i == EditRow) continue;
        int stored = 0;
        if (HexValue(page_->Cell(1, i), stored) && stored == value) {
            QMessageBox::information(this, QStringLiteral("Информация"), DuplicateText, QMessageBox::Ok);
            Edit1->setText(QStringLiteral("0000"));
            return;
        }
    }

    if (adding) {
        const int count = page_->Count();
        // With the list full, nothing is added, yet the dialog still closes through finish.
        if (count < TformKbds::MaxEntries) {
            page_->SetCount(count + 1);
            page_->SetCell(1, count + 1, Hex4(value));
        }
    } else {
        page_->SetCell(EditCol, EditRow, Hex4(value));
    }
    finish();
}

void TFormKbdConfig::Button2Click() {
    const int count = page_->Count();
    // A row beyond the current count deletes nothing. Example: with count 3 and EditRow 2, row 3
    // moves to row 2, the count becomes 2 and row 3 is reset to "0000".
    if (EditRow >= 1 && EditRow <= count) {
        for (int i = EditRow + 1; i <= count; ++i) page_->SetCell(EditCol, i - 1, page_->Cell(EditCol, i));
        page_->SetCount(count - 1);
        page_->SetCell(EditCol, count, QStringLiteral("0000"));
    }
    finish();
}

// The close box and Esc end here, so the main window is enabled again even though nothing is
// stored.
void TFormKbdConfig::reject() {
    finish();
    QDialog::reject();
}
