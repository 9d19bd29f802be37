#include "engine/MsgFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The bytes of a literal, embedded NULs included.
template <size_t N>
QByteArray bytesOf(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

QByteArray toCp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// Writes the bytes to a file in a temporary folder and loads it.
class MsgFileFixture : public ::testing::Test {
protected:
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("Messages.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    QTemporaryDir dir;
    TMsgFile table;
};

struct SplitCase {
    const char* name;
    QByteArray bytes;
    std::vector<QStringList> rows;
};

TEST_F(MsgFileFixture, LinesSplitIntoRowsOfCells)
{
    const std::vector<SplitCase> cases = {
        {"three cells", "a|b|c", {{"a", "b", "c"}}},
        {"trailing separators give empty cells", "a||", {{"a", "", ""}}},
        {"only a separator", "|", {{"", ""}}},
        {"no trimming", " a | b ", {{" a ", " b "}}},
        {"plain text is no row", "plain text", {}},
        {"plain lines anywhere are skipped", "x\na|b\ny\nc|d\nlast line", {{"a", "b"}, {"c", "d"}}},
        {"final empty line adds nothing", "a|b\n\n", {{"a", "b"}}},
        {"CR LF line ends", "a|b\r\nc|d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a lone CR ends a line", "a|b\rc|d", {{"a", "b"}, {"c", "d"}}},
        {"empty file", "", {}},
        {"Windows-1251 text", toCp1251(QStringLiteral("1301|Тревога по зоне|$FF\n")),
         {{"1301", QStringLiteral("Тревога по зоне"), "$FF"}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(table.LoadFromFile(writeFile(c.bytes)));
        ASSERT_EQ(table.RowCount(), static_cast<int>(c.rows.size()));
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(table.Rows.at(static_cast<int>(r)), c.rows[r]) << "row " << r;
    }
}

TEST_F(MsgFileFixture, UnreadableFileIsReportedAndEveryLookupGivesItsDefault)
{
    ASSERT_TRUE(table.LoadFromFile(writeFile("1101|Пожар|$FF|0\n")));
    ASSERT_EQ(table.RowCount(), 1);

    const std::vector<std::pair<const char*, QString>> unreadable = {
        {"missing file", dir.filePath(QStringLiteral("absent.txt"))},
        {"a folder", dir.path()},
    };
    for (const auto& [name, path] : unreadable) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(table.LoadFromFile(path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(table.RowCount(), 0);
        EXPECT_EQ(table.Cell(0, 0), QString());
        EXPECT_EQ(table.TextOf(QStringLiteral("1101")), QStringLiteral(" "));
        EXPECT_EQ(table.ColorOf(QStringLiteral("1101")), 0xFFFFFF);
        EXPECT_EQ(table.Col3Of(QStringLiteral("1101")), 0);
        EXPECT_EQ(table.IndexOf(QStringLiteral("1101")), 0);
        EXPECT_EQ(table.IndexWithoutRestore(QStringLiteral("1101")), 0);
    }
}

TEST_F(MsgFileFixture, MalformedFileLoadsWhatItCanWithoutFailing)
{
    // Binary noise (NUL bytes, the byte 0x98 that Windows-1251 leaves unassigned), a row
    // with only two cells, colours that are no integers or overflow, and a row with a
    // key but nothing else.
    QByteArray bytes = bytesOf("\x00\x01\xFF\x98\xC0garbage\n");
    bytes += "1101|Fire\n";
    bytes += "1201|Panic|red|12x\n";
    bytes += "1301|Burglary|$1FFFFFFFF|99999999999\n";
    bytes += "|\n";
    bytes += bytesOf("\x98\x00|\xFF\n");
    ASSERT_TRUE(table.LoadFromFile(writeFile(bytes)));
    ASSERT_EQ(table.RowCount(), 5);
    EXPECT_EQ(table.TextOf(QStringLiteral("1101")), QStringLiteral("Fire"));
    EXPECT_EQ(table.ColorOf(QStringLiteral("1101")), 0xFFFFFF);
    EXPECT_EQ(table.Col3Of(QStringLiteral("1101")), 0);
    EXPECT_EQ(table.ColorOf(QStringLiteral("1201")), 0xFFFFFF);
    EXPECT_EQ(table.Col3Of(QStringLiteral("1201")), 0);
    EXPECT_EQ(table.ColorOf(QStringLiteral("1301")), 0xFFFFFF);
    EXPECT_EQ(table.Col3Of(QStringLiteral("1301")), 0);
    EXPECT_EQ(table.IndexOf(QStringLiteral("1301")), 2);
    EXPECT_EQ(table.Cell(3, 0), QString());
    EXPECT_EQ(table.Cell(4, 1), QStringLiteral("я"));
}

// A small table exercising every lookup's matching rules.
class MsgFileLookups : public MsgFileFixture {
protected:
    void SetUp() override
    {
        const QString text = QStringLiteral(
            "1101|Пожарная тревога|$0000FF|$FFFFFF\n" // row 0
            "1103|ВОССТ. Пожарная тревога|$C0FFC0|0\n" // row 1, restore
            "1301|||7\n"                              // row 2, empty text and background
            "1301|Тревога по зоне|$FF0000|255|extra\n" // row 3
            "3071|Автотест не прошел\n"                // row 4, two cells only
            "1401|Цвет словом|red|12x\n"               // row 5, colours that are no integers
            "1501|Десятичный|16711680|-1\n"            // row 6
            "1601|Шестнадцатеричный|$FFFFFFFF|$100000000\n" // row 7
            "6021|восст. строчными|$FFFFFF|$808080\n"); // row 8, not a restore mark
        ASSERT_TRUE(table.LoadFromFile(writeFile(toCp1251(text))));
        ASSERT_EQ(table.RowCount(), 9);
    }
};

TEST_F(MsgFileLookups, CellsByRowAndColumn)
{
    struct Case { int row, col; QString expected; };
    const std::vector<Case> cases = {
        {0, 0, "1101"}, {3, 4, "extra"}, {4, 1, QStringLiteral("Автотест не прошел")},
        {4, 2, ""}, {8, 5, ""}, {9, 0, ""}, {-1, 0, ""}, {0, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.Cell(c.row, c.col), c.expected) << c.row << "," << c.col;
}

TEST_F(MsgFileLookups, TextAndColoursByExactKey)
{
    struct Case { const char* key; QString text; int32_t background; int32_t font; };
    const std::vector<Case> cases = {
        {"1101", QStringLiteral("Пожарная тревога"), 0x0000FF, 0xFFFFFF},
        {"1103", QStringLiteral("ВОССТ. Пожарная тревога"), 0xC0FFC0, 0},
        // Each lookup takes the first row with its own cell filled: the text and the
        // background from row 3, the font colour from row 2. $FF0000 is blue.
        {"1301", QStringLiteral("Тревога по зоне"), 0xFF0000, 7},
        {"3071", QStringLiteral("Автотест не прошел"), 0xFFFFFF, 0},
        {"1401", QStringLiteral("Цвет словом"), 0xFFFFFF, 0},
        {"1501", QStringLiteral("Десятичный"), 16711680, -1},
        {"1601", QStringLiteral("Шестнадцатеричный"), -1, 0},
        {"110", " ", 0xFFFFFF, 0},   // keys compare exactly, not as substrings
        {"9999", " ", 0xFFFFFF, 0},
        {"", " ", 0xFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(table.TextOf(key), c.text);
        EXPECT_EQ(table.ColorOf(key), c.background);
        EXPECT_EQ(table.Col3Of(key), c.font);
    }
}

TEST_F(MsgFileLookups, IndexesBySubstringOfTheKey)
{
    struct Case { const char* text; int index; int withoutRestore; };
    // Rows without "ВОССТ" are 0, 2, 3, 4, 5, 6, 7, 8: positions 0 to 7.
    const std::vector<Case> cases = {
        {"1101", 0, 0},
        {"1103", 1, 0},  // a restore row is not found without restores
        {"1301", 3, 2},  // row 2 has no text: skipped but still counted
        {"301", 3, 2},   // a substring at the second position matches too
        {"3071", 4, 3},
        {"6021", 8, 7},  // the mark is case-sensitive
        {"9999", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(table.IndexOf(QString::fromLatin1(c.text)), c.index);
        EXPECT_EQ(table.IndexWithoutRestore(QString::fromLatin1(c.text)), c.withoutRestore);
    }
}

// The table delivered with the program, read as the pages read it.
TEST(MessagesFile, HoldsTheEventsThePagesRelyOn)
{
    TMsgFile table;
    QString error;
    ASSERT_TRUE(table.LoadFromFile(QStringLiteral(TORVIX_SOURCE_DIR "/resources/Messages.txt"), &error))
        << error.toStdString();
    ASSERT_GT(table.RowCount(), 0);

    // The zones page's event list: key without its qualifier, ": ", text; restore rows left out.
    // The network-number page's link-loss list: every row, whole key, ": ", text.
    const QRegularExpression colour(QStringLiteral("^\\$[0-9A-F]{6}$"));
    QStringList zoneItems;
    QStringList linkLossItems;
    for (int r = 0; r < table.RowCount(); ++r) {
        const QString key = table.Cell(r, 0);
        const QString text = table.Cell(r, 1);
        SCOPED_TRACE(key.toStdString());
        // Every row: a four-digit key ending in qualifier 1 or 3, a text, two colours.
        ASSERT_EQ(key.size(), 4);
        EXPECT_TRUE(key.at(0).isDigit() && key.at(1).isDigit() && key.at(2).isDigit());
        EXPECT_TRUE(key.at(3) == u'1' || key.at(3) == u'3');
        EXPECT_FALSE(text.trimmed().isEmpty());
        EXPECT_EQ(key.at(3) == u'3', text.contains(QStringLiteral("ВОССТ")));
        EXPECT_EQ(table.Rows.at(r).size(), 4);
        EXPECT_TRUE(colour.match(table.Cell(r, 2)).hasMatch()) << table.Cell(r, 2).toStdString();
        EXPECT_TRUE(colour.match(table.Cell(r, 3)).hasMatch()) << table.Cell(r, 3).toStdString();
        EXPECT_EQ(table.ColorOf(key), table.Cell(r, 2).mid(1).toInt(nullptr, 16));
        EXPECT_EQ(table.Col3Of(key), table.Cell(r, 3).mid(1).toInt(nullptr, 16));
        if (!text.contains(QStringLiteral("ВОССТ")))
            zoneItems.append(key.left(3) + QStringLiteral(": ") + text);
        linkLossItems.append(key + QStringLiteral(": ") + text);
    }
    EXPECT_EQ(QSet<QString>(linkLossItems.begin(), linkLossItems.end()).size(), linkLossItems.size())
        << "keys must be unique";

    // Restoring the zones page's defaults selects item 16 and expects it to be event 130.
    ASSERT_GT(zoneItems.size(), 16);
    EXPECT_EQ(zoneItems.at(16), QStringLiteral("130: Тревога по зоне"));
    EXPECT_EQ(table.IndexWithoutRestore(QStringLiteral("1301")), 16);
    // The fire pair of a fire partition.
    EXPECT_EQ(zoneItems.count(QStringLiteral("110: Пожарная тревога")), 1);
    EXPECT_EQ(zoneItems.count(QStringLiteral("118: Возможность пожара")), 1);
    EXPECT_EQ(zoneItems.at(table.IndexWithoutRestore(QStringLiteral("1101"))), QStringLiteral("110: Пожарная тревога"));
    EXPECT_EQ(zoneItems.at(table.IndexWithoutRestore(QStringLiteral("1181"))), QStringLiteral("118: Возможность пожара"));
    // The link-loss code's default item, found again by the module reader's key lookup.
    const int selfTest = static_cast<int>(linkLossItems.indexOf(QStringLiteral("3071: Автотест не прошел")));
    ASSERT_GE(selfTest, 0);
    EXPECT_EQ(table.IndexOf(QStringLiteral("3071")), selfTest);
    // The history grid paints alarms and restores of one event differently.
    EXPECT_NE(table.ColorOf(QStringLiteral("1301")), table.ColorOf(QStringLiteral("1303")));
}

} // namespace
