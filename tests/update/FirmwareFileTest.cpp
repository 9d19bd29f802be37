// Firmware files as compilers write them, through every path that reads one: the offered
// update, the engineering flashing and the HEX viewer. A file's lines may end in CR LF, LF or
// CR, and its last data record is shorter than 16 bytes whenever its size is no multiple of 16.
#include "FlashFixtures.h"
#include "ui/QtApp.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString WriteError = QStringLiteral("ОШИБКА! Прошивка не обновлена! Не удалось записать строку из файла прошивки.");

struct FileCase {
    const char* name;
    const char* lineEnd;
    int bytes;             // the image's size
    bool compilerFraming;  // an extended-address record of 0000 first, a start-address record last
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The image's bytes, different from row to row so that misplaced data shows.
std::vector<uint8_t> imageBytes(int size) {
    std::vector<uint8_t> bytes = hexrec::Flat(hexrec::Rows((size + 15) / 16));
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

// The image as a compiler writes it: data records of 16 bytes from address 0, the last one
// carrying what is left, and the end-of-file record.
std::vector<std::string> recordLines(const FileCase& c) {
    const std::vector<uint8_t> bytes = imageBytes(c.bytes);
    std::vector<std::string> lines;
    if (c.compilerFraming) lines.push_back(":020000040000FA");
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::size_t end = std::min(at + 16, bytes.size());
        lines.push_back(hexrec::Record(static_cast<int>(at), std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                                                                  bytes.begin() + static_cast<long>(end))));
    }
    if (c.compilerFraming) lines.push_back(hexrec::Record(0, {0x00, 0x00, 0x01, 0x00}, 5));
    lines.push_back(hexrec::EndOfFile());
    return lines;
}

// `bytes` followed by "FF" bytes up to a whole multiple of `unit`.
std::vector<uint8_t> paddedTo(std::vector<uint8_t> bytes, std::size_t unit) {
    bytes.resize((bytes.size() + unit - 1) / unit * unit, 0xFF);
    return bytes;
}

// A 64 KB image flashes for minutes (a line group takes over 100 ms on the line): such cases
// carry "64KB" in their name, which the build runs with a longer time-out.
constexpr auto FlashWithin = 400s;

class FirmwareFileTest : public EngineeringFlashTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FirmwareFileTest, OfferedUpdateWritesTheFileAsItIs) {
    const FileCase& c = GetParam();
    std::string text = std::string("TVX v.000.045") + c.lineEnd;
    for (const std::string& line : recordLines(c)) text += line + c.lineEnd;
    OfferFixture f(TFirmwareImage::FromBytes(QByteArray::fromStdString(text)));
    // The offer disables the page commands at once: wait for the dialog, not for the buttons.
    f.rig.Connect(2, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"), QStringLiteral("9471"), false);
    TformUpdateIns& d = f.dialog();
    ASSERT_TRUE(WaitUntil([&] { return d.isVisible() && f.workerIdle(); }));
    d.btnUpdateVer->click();
    ASSERT_TRUE(WaitUntil([&] { return f.mode() == 3 || !d.Flashing(); }, FlashWithin)) << d.lbError->text().toStdString();
    EXPECT_EQ(f.mode(), 3) << d.lbError->text().toStdString();
    EXPECT_EQ(d.lbError->text().toStdString(), "Перепрошивка успешно завершена!");

    // Each "W" command carries its records' own bytes: the flash holds the file, no more.
    const BootState boot = f.rig.Emulator().Panel().boot;
    EXPECT_TRUE(boot.completed);
    EXPECT_EQ(boot.Image(), imageBytes(c.bytes));
}

TEST_P(FirmwareFileTest, EngineeringFlashWritesTheFilePaddedToWholeGroups) {
    const FileCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Connect(2);
    run(rig, writeLines(recordLines(c), c.lineEnd), FlashWithin);

    // The viewer pads the last row with "FF", and a group of four rows reaching past the
    // table's last row carries 16 x "FF" for each row beyond it.
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(rig.LogLines().contains(WriteError));
    const BootState boot = rig.Emulator().Panel().boot;
    EXPECT_TRUE(boot.completed);
    EXPECT_EQ(boot.Image(), paddedTo(imageBytes(c.bytes), 64));
}

TEST_P(FirmwareFileTest, ViewerShowsTheFilePaddedToWholeRows) {
    const FileCase& c = GetParam();
    QtApp();
    TformUpdateInsertion viewer;
    viewer.ReadHexFile(writeLines(recordLines(c), c.lineEnd));
    EXPECT_TRUE(viewer.ImageFault().isEmpty()) << viewer.ImageFault().toStdString();

    const std::vector<uint8_t> bytes = paddedTo(imageBytes(c.bytes), 16);
    const int rows = static_cast<int>(bytes.size() / 16);
    ASSERT_EQ(viewer.RowCount(), std::max(rows + 1, TformUpdateInsertion::MinRows));
    for (int r = 1; r <= rows; ++r) {
        ASSERT_EQ(viewer.RowLabel(r), QString::asprintf("%04X0", r - 1));
        for (int column = 1; column <= 16; ++column)
            ASSERT_EQ(viewer.Cell(r, column), QString::asprintf("%02X", bytes[static_cast<std::size_t>((r - 1) * 16 + column - 1)]))
                << "row " << r << ", column " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FirmwareFile, FirmwareFileTest,
    ::testing::Values(
        // 62 records of 16 bytes and one of 5, in each style of line end.
        FileCase{"CrLf997Bytes", "\r\n", 997, false},
        FileCase{"Lf997Bytes", "\n", 997, false},
        FileCase{"Cr997Bytes", "\r", 997, true},
        // A whole 64 KB image less its last 8 bytes: the last record, at FFF0, carries 8.
        FileCase{"CrLf64KBLess8Bytes", "\r\n", 0x10000 - 8, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
