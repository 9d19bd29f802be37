/*
 * Reads the event-text table into Rows and answers lookups over it. LoadFromFile decodes the whole
 * file as Windows-1251, turns every line end into LF and keeps each line holding '|' as a row of
 * cells. Every lookup goes through Cell, which answers an index outside the table or outside a row
 * with an empty string, so a short row simply fails to match. Exact-key lookups take the first row
 * whose key matches and whose wanted cell is not empty. Substring lookups give either a row index
 * or a position counted among the rows without the restore mark.
 */
#include "engine/MsgFile.h"

#include "engine/WholeFile.h"

#include <QStringDecoder>

#include <limits>
#include <optional>

TMsgFile MsgFile;

namespace {

const QString RestoreMark = QStringLiteral("ВОССТ");

// An integer as the file writes it: optional sign, then decimal digits or '$' and
// hexadecimal digits. Hexadecimal covers the full 32 bits (a value above $7FFFFFFF is
// taken as its two's complement, as the colours of the system palette are written).
std::optional<int32_t> ParseInt(const QString& cell)
{
    QStringView s(cell);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    const bool hex = !s.isEmpty() && s.front() == u'$';
    if (hex)
        s = s.mid(1);
    if (s.isEmpty())
        return std::nullopt;
    // These checks let toULongLong see only digits of the chosen base, so blanks, a second sign or
    // a base prefix of its own make the cell no integer.
    for (QChar c : s) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(hex && hexLetter))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok, hex ? 16 : 10);
    if (!ok)
        return std::nullopt;
    if (hex) {
        if (magnitude > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        // Example: "$FF000000" has magnitude 0xFF000000, which fits in 32 bits, and becomes
        // -16777216; "-$1" negates 1 in unsigned arithmetic, giving 0xFFFFFFFF, which is -1.
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    const qlonglong value = negative ? -static_cast<qlonglong>(magnitude) : static_cast<qlonglong>(magnitude);
    // The magnitude test comes first because a magnitude above 2^63 would wrap in the signed
    // conversion. With it, "-2147483648" passes and "2147483648" fails.
    if (magnitude > static_cast<qulonglong>(std::numeric_limits<int32_t>::max()) + 1
        || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// A plain substring test; an empty text is found nowhere.
bool KeyContains(const QString& key, const QString& text)
{
    // QString::contains finds an empty string in every key, hence the guard.
    return !text.isEmpty() && key.contains(text);
}

} // namespace

bool TMsgFile::LoadFromFile(const QString& fileName, QString* errorText)
{
    // Cleared first, so every failure below leaves the table empty.
    Rows.clear();
    auto fail = [errorText](const QString& why) {
        if (errorText)
            *errorText = why;
        return false;
    };

    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        return fail(QStringLiteral("нет декодера текста в кодировке Windows-1251"));

    const TWholeFile file(fileName, MaxFileSize);
    if (!file.IsRead())
        return fail(file.Why());
    // CR LF, LF and a lone CR all end a line.
    QString text = decoder.decode(file.Bytes());
    // CR LF is replaced before the lone CR; in the other order it would end two lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& line : text.split(u'\n')) {
        // Blank lines and other lines without '|' add no row, so row numbers count only the lines
        // that have cells.
        if (line.contains(u'|'))
            Rows.append(line.split(u'|'));
    }
    return true;
}

int TMsgFile::RowCount() const
{
    return static_cast<int>(Rows.size());
}

QString TMsgFile::Cell(int row, int col) const
{
    if (row < 0 || row >= Rows.size())
        return QString();
    const QStringList& cells = Rows.at(row);
    if (col < 0 || col >= cells.size())
        return QString();
    return cells.at(col);
}

QString TMsgFile::TextOf(const QString& key) const
{
    for (int r = 0; r < RowCount(); ++r) {
        if (Cell(r, 0) == key && !Cell(r, 1).isEmpty())
            return Cell(r, 1);
    }
    return QStringLiteral(" ");
}

int32_t TMsgFile::ColorCell(const QString& key, int col, int32_t fallback) const
{
    for (int r = 0; r < RowCount(); ++r) {
        // A matching row with an empty cell is passed over and the search goes on. A non-empty
        // cell that is no integer ends the search with the fallback instead of trying later rows.
        if (Cell(r, 0) == key && !Cell(r, col).isEmpty())
            return ParseInt(Cell(r, col)).value_or(fallback);
    }
    return fallback;
}

int32_t TMsgFile::ColorOf(const QString& key) const
{
    return ColorCell(key, 2, 0xFFFFFF);
}

int32_t TMsgFile::Col3Of(const QString& key) const
{
    return ColorCell(key, 3, 0);
}

int TMsgFile::IndexOf(const QString& text) const
{
    for (int r = 0; r < RowCount(); ++r) {
        if (KeyContains(Cell(r, 0), text) && !Cell(r, 1).isEmpty())
            return r;
    }
    // A match in row 0 and no match at all both give 0.
    return 0;
}

int TMsgFile::IndexWithoutRestore(const QString& text) const
{
    const int position = FindWithoutRestore(text);
    return position < 0 ? 0 : position;
}

int TMsgFile::FindWithoutRestore(const QString& text) const
{
    int position = 0;
    for (int r = 0; r < RowCount(); ++r) {
        const QString rowText = Cell(r, 1);
        // Rows with the mark are skipped before the key test, so they neither match nor advance
        // the position. Example: with rows 1101 (text), 1103 (text with the mark) and 1301 (text),
        // searching "130" gives 1.
        if (rowText.contains(RestoreMark))
            continue;
        if (KeyContains(Cell(r, 0), text) && !rowText.isEmpty())
            return position;
        ++position;
    }
    return -1;
}
