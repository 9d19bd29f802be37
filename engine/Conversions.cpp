#include "engine/Conversions.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// R = Scale / c - Offset, c = Scale / (R + Offset); R in kOhm, c the 10-bit ADC code.
constexpr long double Scale = 1983.7792L;
constexpr long double Offset = 0.7668L;
// The highest code of the 10-bit ADC.
constexpr int32_t kAdcMax = 1023;

// Nearest integer, an exact half going to the even neighbour (the default rounding mode).
long double RoundHalfEven(long double x)
{
    return std::nearbyint(x);
}

} // namespace

QString AdcToText(int32_t code)
{
    if (code == 0)
        return QStringLiteral("обрыв");
    if (code >= 1023)
        return QStringLiteral("0,47");
    const long double hundredths = RoundHalfEven((Scale / code - Offset) * 100);
    // Shortest text with at most 15 significant digits and no group separators.
    QString text = QString::number(static_cast<double>(hundredths / 100), 'g', 15);
    return text.replace(u'.', QLocale().decimalPoint());
}

namespace {

// The resistance a text other than "0,47" and "обрыв" gives, in kOhm; the empty text is 0.
// Either separator is a decimal one: the text is read in the C locale, where blanks and group
// separators make no number.
std::optional<double> ResistanceValue(const QString& text)
{
    QString number = text.trimmed();
    if (number.isEmpty())
        number = QStringLiteral("0");
    number.replace(QLocale().decimalPoint(), QStringLiteral("."));
    number.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The codes of the two texts that stand for the ends of the scale.
std::optional<int32_t> FixedAdcCode(const QString& text)
{
    if (text == QStringLiteral("0,47"))
        return 1023;
    if (text.contains(QStringLiteral("обрыв")))
        return 0;
    return std::nullopt;
}

// The code of a resistance in kOhm; nothing when it gives none a code can hold.
std::optional<int32_t> CodeOfResistance(double value)
{
    const long double code = RoundHalfEven(Scale / (value + Offset));
    if (!std::isfinite(code) || code < std::numeric_limits<int32_t>::min()
        || code > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(code);
}

}  // namespace

std::optional<int32_t> ParseAdcText(const QString& text)
{
    if (const std::optional<int32_t> fixed = FixedAdcCode(text))
        return fixed;
    const std::optional<double> value = ResistanceValue(text);
    return value ? CodeOfResistance(*value) : std::nullopt;
}

int32_t TextToAdc(const QString& text)
{
    return ParseAdcText(text).value_or(0);
}

std::optional<int32_t> ThresholdCode(const QString& text, QString& why)
{
    if (const std::optional<int32_t> fixed = FixedAdcCode(text))
        return fixed;
    const std::optional<double> value = ResistanceValue(text);
    if (!value) {
        why = QStringLiteral("%1 не является числом").arg(QuotedValue(text));
        return std::nullopt;
    }
    if (!std::isfinite(*value) || *value < 0) {
        why = QStringLiteral("%1 не является сопротивлением (нужно конечное число не меньше 0)").arg(QuotedValue(text));
        return std::nullopt;
    }
    // The scale ends at code 1023 ("0,47"). The smallest resistance shown as a number, that of
    // code 1022, gives a code just past the end only because it keeps two decimals: it and
    // anything up to the next step stand for the scale's end. A lower resistance has no code.
    static const double smallestShown = *ResistanceValue(AdcToText(kAdcMax - 1));
    const std::optional<int32_t> code = CodeOfResistance(*value);
    if (!code || *value < smallestShown) {
        why = QStringLiteral("%1 кОм вне шкалы АЦП (нужно не меньше %2 кОм, «%3» или «%4»)")
                  .arg(QuotedValue(text), AdcToText(kAdcMax - 1), AdcToText(kAdcMax), AdcToText(0));
        return std::nullopt;
    }
    return std::min(*code, kAdcMax);
}

QString DurationText(uint32_t seconds)
{
    const uint32_t d = seconds / 86400;
    const uint32_t h = seconds % 86400 / 3600;
    const uint32_t m = seconds % 3600 / 60;
    const uint32_t s = seconds % 60;
    QString text;
    if (d > 0)
        text += QStringLiteral("%1 сут ").arg(d);
    if (seconds / 3600 > 0)
        text += QStringLiteral("%1 ч ").arg(h);
    if (seconds / 60 > 0)
        text += QStringLiteral("%1 мин ").arg(m);
    return text + QStringLiteral("%1 сек ").arg(s);
}

namespace {

// The text as `digits` hexadecimal digits in upper case; false for any other text.
bool HexDigitsText(const QString& text, qsizetype digits, QString& upper)
{
    if (text.size() != digits)
        return false;
    for (const QChar c : text)
        if (!(c >= u'0' && c <= u'9') && !(c >= u'A' && c <= u'F') && !(c >= u'a' && c <= u'f'))
            return false;
    upper = text.toUpper();
    return true;
}

}  // namespace

bool NetworkNumberText(const QString& text, QString& number)
{
    return HexDigitsText(text, 4, number);
}

bool EventCodeText(const QString& text, QString& code)
{
    return HexDigitsText(text, 3, code);
}

QString QuotedValue(const QString& value)
{
    constexpr qsizetype kShown = 20;
    return QStringLiteral("«") + (value.size() > kShown ? value.left(kShown) + QStringLiteral("…") : value) +
           QStringLiteral("»");
}
