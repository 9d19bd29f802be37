// The Intel HEX viewer: rows of 16 bytes from address 0, "FF" for missing bytes, data records
// only, reading stopped by a record out of place.
#include "update/FormUpdateInsertion.h"

#include "HexRecords.h"
#include "ui/QtApp.h"

#include "guisupport/MainWindowRig.h"
#include "guisupport/PipeRescue.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>

namespace {

using hexrec::Bytes;
using hexrec::Record;

QString ff(int count) {
    QStringList cells;
    for (int i = 0; i < count; ++i) cells << QStringLiteral("FF");
    return cells.join(QLatin1Char(' '));
}

QString bytesText(const std::vector<uint8_t>& bytes) {
    QStringList cells;
    for (uint8_t b : bytes) cells << QString::asprintf("%02X", b);
    return cells.join(QLatin1Char(' '));
}

// A row as "label|c1 c2 ... c16"; empty cells stay empty.
QString rowText(const TformUpdateInsertion& viewer, int row) {
    QStringList cells;
    for (int c = 1; c <= 16; ++c) cells << viewer.Cell(row, c);
    return viewer.RowLabel(row) + QLatin1Char('|') + cells.join(QLatin1Char(' '));
}

const QString EmptyRow = QStringLiteral("|") + QString(15, QLatin1Char(' '));

struct ViewerCase {
    const char* name;
    std::vector<std::string> lines;
    QStringList rows;  // the table's rows from row 1 on
};

class HexViewerTest : public ::testing::TestWithParam<ViewerCase>, public WithQtApp {
protected:
    QString write(const std::vector<std::string>& lines, const QString& name = QStringLiteral("fw.hex")) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const std::string& line : lines) file.write((line + "\r\n").c_str());
        return file.fileName();
    }

    QStringList rows() const {
        QStringList list;
        for (int r = 1; r < viewer_.RowCount(); ++r) list << rowText(viewer_, r);
        return list;
    }

    QTemporaryDir dir_;
    TformUpdateInsertion viewer_;
};

// Rows 1..8 of a table where only the first `n` rows are given.
QStringList table(QStringList given) {
    while (given.size() < 8) given << EmptyRow;
    return given;
}

TEST_P(HexViewerTest, ShowsTheDataRecords) {
    const QString path = write(GetParam().lines);
    viewer_.ReadHexFile(path);
    EXPECT_EQ(viewer_.etPath->text(), path);
    EXPECT_EQ(rows(), GetParam().rows);
}

const auto row0 = Bytes(16, 0);
const auto row1 = Bytes(16, 1);

INSTANTIATE_TEST_SUITE_P(
    HexViewer, HexViewerTest,
    ::testing::Values(
        ViewerCase{"TwoFullRows",
                   {Record(0x0000, row0), Record(0x0010, row1), hexrec::EndOfFile()},
                   table({"00000|" + bytesText(row0), "00010|" + bytesText(row1)})},
        ViewerCase{"FirstRecordAt0010", {Record(0x0010, row1)}, table({"00000|" + ff(16), "00010|" + bytesText(row1)})},
        ViewerCase{"FirstRecordAt0020StopsAtOnce", {Record(0x0020, row1), Record(0x0030, row0)}, table({"00000|" + ff(16)})},
        ViewerCase{"FourBytesAtOffset8",
                   {Record(0x0008, {0xAA, 0xBB, 0xCC, 0xDD})},
                   table({"00000|" + ff(8) + " AA BB CC DD " + ff(4)})},
        ViewerCase{"TwoRecordsInOneRow",
                   {Record(0x0000, {0x01, 0x02}), Record(0x0004, {0x03}), Record(0x0010, {0x04})},
                   table({"00000|01 02 FF FF 03 " + ff(11), "00010|04 " + ff(15)})},
        ViewerCase{"OtherRecordTypesChangeNothing",
                   {Record(0x0000, {0x00, 0x00}, 4), Record(0x0000, row0), Record(0x0000, {0, 0, 0, 0}, 5),
                    Record(0x0000, {0x12}, 2), Record(0x0010, row1), hexrec::EndOfFile()},
                   table({"00000|" + bytesText(row0), "00010|" + bytesText(row1)})},
        ViewerCase{"GapStopsAndPads", {Record(0x0000, {0x01}), Record(0x0030, row1)}, table({"00000|01 " + ff(15)})},
        ViewerCase{"StepBackStops",
                   {Record(0x0000, row0), Record(0x0010, {0x01}), Record(0x0000, row1)},
                   table({"00000|" + bytesText(row0), "00010|01 " + ff(15)})},
        ViewerCase{"RecordCrossingTheRowStops",
                   {Record(0x0000, {0x01}), Record(0x0008, row1)},
                   table({"00000|01 " + ff(15)})},
        ViewerCase{"OverlappingRecordStops",
                   {Record(0x0000, {0x01, 0x02, 0x03}), Record(0x0001, {0x09})},
                   table({"00000|01 02 03 " + ff(13)})},
        ViewerCase{"NonHexAddressEndsWithoutPadding",
                   {Record(0x0000, {0x01, 0x02}), ":0100G00055AA"},
                   table({"00000|01 02" + QString(14, QLatin1Char(' '))})},
        ViewerCase{"NoDataRecords", {hexrec::EndOfFile()}, table({"00000|" + ff(16)})}),
    [](const auto& info) { return std::string(info.param.name); });

// What the viewer tells the engineering flash about a file: nothing for a file whose bytes its
// table places, whatever the records' lengths and addresses; the line and the fault for a
// record it cannot place or that is no record.
struct FaultCase {
    const char* name;
    std::vector<std::string> lines;
    int faultLine;       // 0: taken; -1: refused as a whole
    const char* naming;  // words the message must hold
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class HexViewerFaultTest : public ::testing::TestWithParam<FaultCase>, public WithQtApp {};

std::vector<std::string> fullRows(int count, int from = 0) {
    std::vector<std::string> lines;
    for (int r = from; r < from + count; ++r) lines.push_back(Record(r * 16, Bytes(16, r)));
    return lines;
}

// The record line with its checksum digits replaced, so that the sum no longer comes to 0.
std::string badChecksum(std::string line) {
    line.replace(line.size() - 2, 2, line.substr(line.size() - 2) == "00" ? "01" : "00");
    return line;
}

std::vector<std::string> plus(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

TEST_P(HexViewerFaultTest, NamesWhatTheTableCannotShow) {
    const FaultCase& c = GetParam();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("fw.hex")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const std::string& line : c.lines) file.write((line + "\r\n").c_str());
    file.close();
    TformUpdateInsertion viewer;
    viewer.ReadHexFile(file.fileName());
    const QString fault = viewer.ImageFault();
    if (c.faultLine == 0) {
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
        return;
    }
    if (c.faultLine > 0) {
        EXPECT_TRUE(fault.startsWith(QStringLiteral("Строка %1: ").arg(c.faultLine))) << fault.toStdString();
    }
    EXPECT_TRUE(fault.contains(QString::fromUtf8(c.naming))) << fault.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    HexViewer, HexViewerFaultTest,
    ::testing::Values(
        FaultCase{"EightByteRecords",
                  {Record(0x00, Bytes(8, 0)), Record(0x08, Bytes(8, 1)), Record(0x10, Bytes(8, 2)), hexrec::EndOfFile()},
                  0, ""},
        FaultCase{"FirstRecordAt0010", plus(fullRows(3, 1), {hexrec::EndOfFile()}), 0, ""},
        FaultCase{"FourBytesAtOffset8", {Record(0x0008, {0xAA, 0xBB, 0xCC, 0xDD}), hexrec::EndOfFile()}, 0, ""},
        FaultCase{"CompilerFraming",
                  plus({":020000040000FA"}, plus(fullRows(2), {Record(0, {0, 0, 1, 0}, 5), hexrec::EndOfFile()})), 0, ""},
        FaultCase{"GapOfARow", plus(fullRows(2), {Record(0x30, Bytes(16, 3))}), 3, "по адресу 0030 оставляет пропуск"},
        FaultCase{"FirstRecordAt0020", {Record(0x20, Bytes(16, 2))}, 1, "по адресу 0020 оставляет пропуск"},
        FaultCase{"StepBack", plus(fullRows(2), {Record(0x00, Bytes(16, 9))}), 3, "по адресу 0000 лежит ниже"},
        FaultCase{"Overlap", {Record(0x00, {1, 2, 3}), Record(0x02, {9})}, 2, "по адресу 0002 начинается раньше конца"},
        FaultCase{"CrossesTheRow", {Record(0x08, Bytes(16, 0))}, 1, "по адресу 0008 выходит за конец строки"},
        FaultCase{"BadChecksum", plus(fullRows(1), {badChecksum(Record(0x10, Bytes(16, 1)))}), 2,
                  "контрольная сумма"},
        FaultCase{"UnknownRecordType", plus(fullRows(1), {Record(0, {0x01}, 6)}), 2, "тип записи 06"},
        FaultCase{"ExtendedAddress0001", plus(fullRows(1), {Record(0, {0x00, 0x01}, 4), Record(0, Bytes(16, 5))}), 2,
                  "64 КБ"},
        // Data past 64 KB without an address record: its addresses start again from 0.
        FaultCase{"AddressesStartAgainPast64KB", plus(fullRows(4096), {Record(0x0000, Bytes(16, 7))}), 4097,
                  "по адресу 0000 лежит ниже"},
        FaultCase{"NoDataRecords", {hexrec::EndOfFile()}, -1, "нет ни одной записи данных"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexViewerTest, TableGrowsWithTheFileAndShrinksForTheNext) {
    std::vector<std::string> lines;
    for (int r = 0; r < 20; ++r) lines.push_back(Record(r * 16, Bytes(16, r)));
    viewer_.ReadHexFile(write(lines, QStringLiteral("long.hex")));
    EXPECT_EQ(viewer_.RowCount(), 21);
    EXPECT_EQ(viewer_.RowLabel(20), QStringLiteral("00130"));
    EXPECT_EQ(rowText(viewer_, 20), "00130|" + bytesText(Bytes(16, 19)));

    viewer_.ReadHexFile(write({Record(0, row0)}, QStringLiteral("short.hex")));
    EXPECT_EQ(viewer_.RowCount(), TformUpdateInsertion::MinRows);
    EXPECT_EQ(rows(), table({"00000|" + bytesText(row0)}));
}

// A file that is not read whole is refused before the viewer shows anything of it: a box names
// the file and why, at once, and the path, the table and what a flash would write stay those of
// the file read before. Nothing waits for a pipe's writer, and nothing reads without end.
TEST_F(HexViewerTest, FileNotReadWholeIsRefusedAtOnceAndChangesNothing) {
    const QString good = write({Record(0, row0), hexrec::EndOfFile()}, QStringLiteral("good.hex"));
    viewer_.ReadHexFile(good);
    const QStringList shown = rows();
    ASSERT_EQ(shown, table({"00000|" + bytesText(row0)}));

    const QString pipe = dir_.filePath(QStringLiteral("pipe.hex"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir_.filePath(QStringLiteral("zero.hex"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // Records of 16 bytes beyond what a HEX file of a 64 KB image takes in records of one byte.
    std::vector<std::string> huge;
    for (int r = 0; r < 50000; ++r) huge.push_back(Record((r % 4096) * 16, Bytes(16, r)));
    const QString large = write(huge, QStringLiteral("large.hex"));
    ASSERT_GT(QFileInfo(large).size(), TformUpdateInsertion::MaxFileSize);
    struct Case {
        const char* name;
        QString path;
        const char* why;
    };
    const Case cases[] = {
        {"a named pipe", pipe, "именованный канал"},
        {"a link to /dev/zero", zero, "устройство"},
        {"larger than a HEX file of 64 KB", large, "файл больше 2 МБ"},
        {"missing", dir_.filePath(QStringLiteral("absent.hex")), "файл не найден"},
    };
    const TPipeRescue rescue(pipe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString said;
        QPointer<QTimer> answer = AnswerNextModal("QMessageBox", [&said](QWidget* box) {
            said = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        }, std::chrono::seconds(10));
        viewer_.ReadHexFile(c.path);
        // Nothing waited for a writer on the pipe.
        EXPECT_FALSE(rescue.Rescued());
        delete answer.data();
        EXPECT_TRUE(said.contains(QFileInfo(c.path).fileName()) && said.contains(QString::fromUtf8(c.why))) << said.toStdString();
        EXPECT_EQ(viewer_.etPath->text(), good);
        EXPECT_EQ(rows(), shown);
        EXPECT_TRUE(viewer_.ImageFault().isEmpty()) << viewer_.ImageFault().toStdString();
    }
}

TEST_F(HexViewerTest, Shows64KBWithAnExtendedAddressRecord) {
    // 4096 rows, as a compiler writes them: an extended-address record of 0000 first, a
    // start-address record and the end-of-file record last.
    std::vector<std::string> lines{":020000040000FA"};
    for (int r = 0; r < 4096; ++r) lines.push_back(Record(r * 16, Bytes(16, r)));
    lines.push_back(Record(0, {0x00, 0x00, 0x01, 0x00}, 5));
    lines.push_back(hexrec::EndOfFile());
    viewer_.ReadHexFile(write(lines, QStringLiteral("64k.hex")));

    ASSERT_EQ(viewer_.RowCount(), 4097);
    for (int r = 1; r <= 4096; ++r) {
        const QString label = QString::asprintf("%04X0", r - 1);
        ASSERT_EQ(rowText(viewer_, r), label + QLatin1Char('|') + bytesText(Bytes(16, r - 1))) << r;
    }
    EXPECT_EQ(viewer_.RowLabel(4096), QStringLiteral("0FFF0"));
    // Every row is as tall as the first, none squeezed to nothing.
    EXPECT_GT(viewer_.sgHex->rowHeight(0), 0);
    EXPECT_EQ(viewer_.sgHex->rowHeight(4095), viewer_.sgHex->rowHeight(0));
    EXPECT_TRUE(viewer_.ImageFault().isEmpty()) << viewer_.ImageFault().toStdString();
}

}  // namespace
