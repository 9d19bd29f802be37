/*
 * Builds the codes page and keeps its rows in step with the loop rules. buildControls lays out the
 * programming code field and a grid of ten user-code rows (number, code, six partition boxes,
 * duress box), and registers each value control through AddControl in the page's component order.
 * Every code field's textChanged goes through normalise, which rewrites the text as four digits. A
 * user code's value then enables or disables its row's partition boxes. Showing the page
 * re-applies the row rule to all ten rows, while loading and defaults finish with
 * TLoopRules::UpdateCodePartitionBoxes. An event filter on each code field lets digits typed at
 * the end shift the code left.
 */
#include "pages/FormCodes.h"
#include "pages/PageControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "pages/LoopRules.h"
#include "ui/InputController.h"

#include <array>

namespace {

const QString kCaption = QStringLiteral("Коды");
// Four digit positions, each optional; an unfilled one shows as '_'.
const QString kCodeMask = QStringLiteral("0000;_");
// Used both as the padding width in FormatCode and as the caret and length limit in eventFilter,
// so the two agree on four digits.
constexpr int kCodeDigits = 4;
constexpr int kRowHeight = 22;
// Minimum width of each of the six partition columns, so the header digits and boxes stay aligned
// even when the row backgrounds ignore their own size.
constexpr int kPartitionColumnWidth = 26;

// The factory codes that the defaults put in the first two rows.
struct TFactoryCode {
    // One-based row, so SetDefaults indexes etCode, cbRazd and cbForce with Row - 1.
    int Row;
    const char* Code;
    bool Duress;
};
constexpr std::array kFactoryCodes{TFactoryCode{1, "9471", false}, TFactoryCode{2, "9358", true}};
// Partitions ticked for every factory code: 1 and 2, one-based like the rows.
constexpr std::array kFactoryPartitions{1, 2};

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The hint given to Named is also the field's starting text. The width fits five zeros plus 12
// pixels, one digit wider than the four the mask allows.
QLineEdit* codeEdit(const QString& name, const char* hint, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(parent), name, hint);
    TInputController::Masked(edit, kCodeMask);
    edit->setText(QString::fromUtf8(hint));
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    return edit;
}

// A disabled, read-only edit that only paints a row's background behind its boxes.
QLineEdit* rowBackground(const QString& name, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setReadOnly(true);
    edit->setEnabled(false);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setFixedHeight(kRowHeight);
    // The column decides the width, not the edit.
    edit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return edit;
}

// The unchecked state is the hint of every partition and duress box.
QCheckBox* box(const QString& name, QWidget* parent)
{
    return Named(new QCheckBox(parent), name, "false");
}

}  // namespace

// The controls must exist before the signals are connected, and BuildNameIndex runs last, after
// every control has been created and named.
TformCodes::TformCodes(QWidget* parent) : TformIncl(QStringLiteral("formCodes"), parent)
{
    setWindowTitle(kCaption);
    buildControls();

    connect(meMCode, &QLineEdit::textChanged, this, [this] { meMCodeChange(); });
    meMCode->installEventFilter(this);
    for (int i = 1; i <= CodeCount; ++i) {
        QLineEdit* edit = etCode[i - 1];
        // The one-based code number is captured by value, so each field reports its own row to
        // etCode1Change.
        connect(edit, &QLineEdit::textChanged, this, [this, i] { etCode1Change(i); });
        edit->installEventFilter(this);
    }
    BuildNameIndex();
}

void TformCodes::buildControls()
{
    QWidget* content = Content();
    auto* pageLayout = new QVBoxLayout(content);
    pageLayout->setContentsMargins(10, 10, 10, 10);

    auto* group = Named(new QGroupBox(kCaption, content), QStringLiteral("GroupBox1"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(8);

    // The programming code.
    auto* programming = new QHBoxLayout;
    auto* label = Named(new QLabel(QStringLiteral("Код для программирования"), group), QStringLiteral("Label1"));
    meMCode = AddControl(codeEdit(QStringLiteral("meMCode"), "9563", group));
    meMCode->setProperty("fourDigits", QStringLiteral("код для программирования"));
    label->setBuddy(meMCode);
    programming->addWidget(label);
    programming->addSpacing(12);
    programming->addWidget(meMCode);
    programming->addStretch();
    groupLayout->addLayout(programming);

    // The table of user codes: number, code, six partition boxes, duress box.
    auto* table = Named(new QGroupBox(group), QStringLiteral("GroupBox2"));
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    constexpr int kNumberColumn = 0;
    constexpr int kCodeColumn = 1;
    constexpr int kFirstPartitionColumn = 2;
    // With six partitions starting at column 2, the duress column is 8.
    constexpr int kDuressColumn = kFirstPartitionColumn + PartitionCount;
    // Rows 0 and 1 hold the two heading lines: "Номера разделов" across the partition columns,
    // then the partition digits.
    constexpr int kFirstRow = 2;

    grid->addWidget(heading(QStringLiteral("№"), table), 0, kNumberColumn, 2, 1);
    grid->addWidget(heading(QStringLiteral("Код"), table), 0, kCodeColumn, 2, 1);
    grid->addWidget(heading(QStringLiteral("Номера разделов"), table), 0, kFirstPartitionColumn, 1, PartitionCount);
    for (int p = 1; p <= PartitionCount; ++p)
        grid->addWidget(heading(QString::number(p), table), 1, kFirstPartitionColumn + p - 1);
    QLabel* duressHeading = heading(QStringLiteral("Снятие под принуждением"), table);
    duressHeading->setWordWrap(true);
    duressHeading->setFixedWidth(duressHeading->fontMetrics().horizontalAdvance(QStringLiteral("принуждением")) + 8);
    grid->addWidget(duressHeading, 0, kDuressColumn, 2, 1);

    // The row backgrounds go in first, so that the boxes lie on top of them.
    for (int i = 1; i <= CodeCount; ++i) {
        // Row i sits at grid row kFirstRow + i - 1. Its partition background (Edit11..Edit20)
        // spans all six partition columns, and its duress background (Edit21..Edit30) fills the
        // duress column.
        grid->addWidget(rowBackground(QStringLiteral("Edit%1").arg(10 + i), table), kFirstRow + i - 1,
                        kFirstPartitionColumn, 1, PartitionCount);
        grid->addWidget(rowBackground(QStringLiteral("Edit%1").arg(20 + i), table), kFirstRow + i - 1, kDuressColumn);
    }

    // Value controls in the page's component order: the codes, the partition boxes code by
    // code, the duress boxes.
    for (int i = 1; i <= CodeCount; ++i) {
        const int row = kFirstRow + i - 1;
        grid->addWidget(heading(QString::number(i), table), row, kNumberColumn);
        QLineEdit* edit = AddControl(codeEdit(QStringLiteral("etCode%1").arg(i), "0000", table));
        // The Tag property carries the code's one-based number, matching the index used in etCode.
        edit->setProperty("Tag", i);
        edit->setProperty("fourDigits", QStringLiteral("код %1").arg(i));
        etCode[i - 1] = edit;
        grid->addWidget(edit, row, kCodeColumn);
    }
    for (int i = 1; i <= CodeCount; ++i)
        for (int p = 1; p <= PartitionCount; ++p) {
            QCheckBox* b = AddControl(box(QStringLiteral("cbRazd%1%2").arg(i).arg(p), table));
            cbRazd[i - 1][p - 1] = b;
            // Code i, partition p goes to row kFirstRow + i - 1, column kFirstPartitionColumn + p
            // - 1. For example, code 3, partition 4 lands at row 4, column 5.
            grid->addWidget(b, kFirstRow + i - 1, kFirstPartitionColumn + p - 1, Qt::AlignCenter);
        }
    for (int i = 1; i <= CodeCount; ++i) {
        QCheckBox* b = AddControl(box(QStringLiteral("cbForce%1").arg(i), table));
        cbForce[i - 1] = b;
        grid->addWidget(b, kFirstRow + i - 1, kDuressColumn, Qt::AlignCenter);
    }
    for (int r = kFirstRow; r < kFirstRow + CodeCount; ++r)
        grid->setRowMinimumHeight(r, kRowHeight);
    for (int p = 0; p < PartitionCount; ++p)
        grid->setColumnMinimumWidth(kFirstPartitionColumn + p, kPartitionColumnWidth);
    // Spare width goes behind the table.
    grid->setColumnStretch(kDuressColumn + 1, 1);
    groupLayout->addWidget(table);

    auto* notes = Named(new QLabel(QStringLiteral("* код для программирования используется для изменения настроек с клавиатуры.\n"
                                                  "* коды используются для постановки/снятия с охраны.\n"
                                                  "* 24-часовой раздел не имеет кода постановки/снятия."),
                                   group),
                        QStringLiteral("Label2"));
    groupLayout->addWidget(notes);

    auto* row = new QHBoxLayout;
    row->addWidget(group);
    row->addStretch();
    pageLayout->addLayout(row);
    pageLayout->addStretch();
}

// For example, "  12" becomes "0012" and "12  " becomes "1200". Empty, non-numeric or negative
// text becomes "0000". The field width is only a minimum, so a longer number is not cut.
QString TformCodes::FormatCode(const QString& text)
{
    QString digits = text;
    digits.replace(u' ', u'0');
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return QStringLiteral("%1").arg(ok && value >= 0 ? value : 0, kCodeDigits, 10, QLatin1Char('0'));
}

int TformCodes::normalise(QLineEdit* edit)
{
    const QString formatted = FormatCode(edit->text());
    // Setting the same text raises no change, so the handler's own write ends the recursion.
    if (edit->text() != formatted)
        edit->setText(formatted);
    // "0000" gives 0, which etCode1Change reads as an empty code slot.
    return formatted.toInt();
}

void TformCodes::meMCodeChange()
{
    normalise(meMCode);
}

void TformCodes::etCode1Change(int code)
{
    // A zero code disables its row's partition boxes. Any other value enables them according to
    // the loop rules.
    if (normalise(etCode[code - 1]) == 0)
        DisableCodeRow(code);
    else
        EnableCodeRow(code);
}

// Out-of-range numbers give nullptr, so DisableCodeRow and EnableCodeRow do nothing for a code
// outside 1..10.
QCheckBox* TformCodes::partitionBox(int code, int partition) const
{
    if (code < 1 || code > CodeCount || partition < 1 || partition > PartitionCount)
        return nullptr;
    return cbRazd[code - 1][partition - 1];
}

void TformCodes::DisableCodeRow(int code)
{
    for (int p = 1; p <= PartitionCount; ++p)
        if (QCheckBox* b = partitionBox(code, p))
            b->setEnabled(false);
}

void TformCodes::EnableCodeRow(int code)
{
    // Only a partition that some loop belongs to and that is not a 24-hour partition takes
    // a code.
    const TLoopRules rules(this);
    for (int p = 1; p <= PartitionCount; ++p)
        if (QCheckBox* b = partitionBox(code, p))
            b->setEnabled(rules.IsUsed(p) && !rules.Is24hPartition(p));
}

void TformCodes::FormShow()
{
    for (int i = 1; i <= CodeCount; ++i) {
        // Compares text with "0000" instead of the value. Each text change runs normalise, so a
        // field's text is already in four-digit form here.
        if (etCode[i - 1]->text() != QLatin1String("0000"))
            EnableCodeRow(i);
        else
            DisableCodeRow(i);
    }
}

void TformCodes::showEvent(QShowEvent* event)
{
    // The base show runs first. The row rule is then re-applied on every show, because the zones
    // and partitions pages may have changed while this page was hidden.
    TformIncl::showEvent(event);
    FormShow();
}

bool TformCodes::eventFilter(QObject* watched, QEvent* event)
{
    // A digit typed behind the last position of a full code field shifts the code left
    // ("0001" and 2 gives "0012"), so that a code can be typed in after selecting the field;
    // elsewhere the field overwrites the digit at the caret as masked fields do.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Only a single ASCII digit, with nothing selected, the caret at or past the fourth
        // position, and exactly four characters of text takes the shift path.
        if (typed.size() == 1 && typed.front().isDigit() && typed.front().unicode() < 128 && !edit->hasSelectedText() &&
            edit->cursorPosition() >= kCodeDigits && edit->text().size() == kCodeDigits) {
            edit->setText(edit->text().mid(1) + typed);
            // Returning true consumes the key so the masked field does not also handle it. The
            // setText above still raises textChanged, so the row rule runs.
            return true;
        }
    }
    return TformIncl::eventFilter(watched, event);
}

void TformCodes::LoadFromIni(TIniFile& ini)
{
    TformIncl::LoadFromIni(ini);
    // Runs after the base load, so the zones page's rule decides the partition columns' enabled
    // state last.
    TLoopRules(this).UpdateCodePartitionBoxes();
}

void TformCodes::SetDefaults()
{
    TformIncl::SetDefaults();
    for (const TFactoryCode& factory : kFactoryCodes) {
        // setText raises textChanged, so rows 1 and 2 get the row rule through etCode1Change
        // before the column rule below.
        etCode[factory.Row - 1]->setText(QString::fromUtf8(factory.Code));
        for (int p : kFactoryPartitions)
            cbRazd[factory.Row - 1][p - 1]->setChecked(true);
        cbForce[factory.Row - 1]->setChecked(factory.Duress);
    }
    TLoopRules(this).UpdateCodePartitionBoxes();
}

