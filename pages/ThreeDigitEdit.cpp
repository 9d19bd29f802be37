/*
 * Implements the three-digit field. The constructor sets a digit mask with '_' blanks, a
 * three-character limit, a width fitted to "000" and centred text. Format clamps and pads a value,
 * Normalise applies it, and keyPressEvent shifts digits in at the end.
 */
#include "pages/ThreeDigitEdit.h"

#include <QKeyEvent>

#include "ui/InputController.h"
#include "ui/TextFit.h"

#include <algorithm>

namespace {

constexpr int kDigits = 3;

}  // namespace

TThreeDigitEdit::TThreeDigitEdit(QWidget* parent) : QLineEdit(parent)
{
    TInputController::Masked(this, QStringLiteral("000;_"));
    setMaxLength(kDigits);
    setFixedWidth(EditWidthFor(this, {QStringLiteral("000")}));
    setAlignment(Qt::AlignCenter);
}

QString TThreeDigitEdit::Format(const QString& text, int min, int max)
{
    QString digits = text;
    digits.replace(u' ', u'0');
    bool ok = false;
    int value = digits.toInt(&ok, 10);
    if (!ok)
        value = 0;
    // Blanks become zeros before the value is clamped: " 5 " becomes "050", which is 50, and with
    // max 40 the result is "040".
    value = std::min(std::max(value, min), max);
    return QStringLiteral("%1").arg(value, kDigits, 10, QLatin1Char('0'));
}

bool TThreeDigitEdit::Normalise(int min, int max)
{
    const QString formatted = Format(text(), min, max);
    if (formatted == text())
        return false;
    setText(formatted);
    return true;
}

void TThreeDigitEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Only a single digit shifts in, and only with no selection, the caret at the end and a full
    // field; any other key goes to the normal handling.
    if (typed.size() == 1 && typed.front() >= u'0' && typed.front() <= u'9' && !hasSelectedText() &&
        cursorPosition() >= kDigits && text().size() == kDigits) {
        setText(text().mid(1) + typed);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
