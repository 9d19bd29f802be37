// The whole-image check before a flash: which images suit the boot loader's record numbering,
// which are refused, and how the refusal names the line and the fault.
#include "update/HexImageCheck.h"

#include "HexRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using hexrec::Bytes;
using hexrec::Record;

// The record line with its checksum digits replaced, so that the sum no longer comes to 0.
std::string badChecksum(std::string line) {
    line.replace(line.size() - 2, 2, line.substr(line.size() - 2) == "00" ? "01" : "00");
    return line;
}

std::string lower(std::string line) {
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    return line;
}

// Data records of 16 bytes from address 0, `count` of them.
std::vector<std::string> rows(int count) {
    std::vector<std::string> lines;
    for (int r = 0; r < count; ++r) lines.push_back(Record(r * 16, Bytes(16, r)));
    return lines;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

const std::string LinearAddress0 = Record(0, {0x00, 0x00}, 4);
const std::string SegmentAddress0 = Record(0, {0x00, 0x00}, 2);
const std::string LinearStart = Record(0, {0x00, 0x00, 0x01, 0x00}, 5);
const std::string SegmentStart = Record(0, {0x00, 0x00, 0x01, 0x00}, 3);

struct AcceptCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> records;  // the data records the flash is to send, in order
};

void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

class HexImageAcceptTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(HexImageAcceptTest, PassesOverWhatChangesNothing) {
    const THexImageCheck check = CheckHexImage(GetParam().lines);
    EXPECT_TRUE(check.Ok()) << check.Fault;
    EXPECT_EQ(check.FaultLine, 0);
    EXPECT_EQ(check.DataRecords, GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    HexImageCheck, HexImageAcceptTest,
    ::testing::Values(
        AcceptCase{"CompilerFraming",
                   join({{LinearAddress0}, rows(5), {LinearStart, hexrec::EndOfFile(), "", "  ", "\r"}}), rows(5)},
        AcceptCase{"SegmentRecordsAndNoEndOfFile", join({{SegmentAddress0}, rows(2), {SegmentStart}}), rows(2)},
        AcceptCase{"LineBreaksLeftOn", {rows(1)[0] + "\r\n", hexrec::EndOfFile() + "\n"}, rows(1)},
        AcceptCase{"LowerCaseDigits", {lower(rows(2)[0]), lower(rows(2)[1])}, {lower(rows(2)[0]), lower(rows(2)[1])}},
        AcceptCase{"Whole64KB", join({{LinearAddress0}, rows(4096), {hexrec::EndOfFile()}}), rows(4096)},
        // A size that is no multiple of 16 ends in a shorter record, up to the top of 64 KB.
        AcceptCase{"64KBLess8Bytes",
                   join({{LinearAddress0}, rows(4095), {Record(0xFFF0, Bytes(8, 4095)), LinearStart, hexrec::EndOfFile()}}),
                   join({rows(4095), {Record(0xFFF0, Bytes(8, 4095))}})},
        AcceptCase{"OneShortRecord", {Record(0x0000, {0x11, 0x22, 0x33, 0x44}), hexrec::EndOfFile()},
                   {Record(0x0000, {0x11, 0x22, 0x33, 0x44})}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefuseCase {
    const char* name;
    std::vector<std::string> lines;
    int firstLineNumber;
    int faultLine;        // 0: no single line is at fault
    const char* naming;   // words the message must hold to name the fault
};

void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

class HexImageRefuseTest : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(HexImageRefuseTest, NamesTheLineAndTheFault) {
    const RefuseCase& c = GetParam();
    const THexImageCheck check = CheckHexImage(c.lines, c.firstLineNumber);
    EXPECT_FALSE(check.Ok());
    EXPECT_EQ(check.FaultLine, c.faultLine);
    if (c.faultLine > 0) {
        EXPECT_EQ(check.Fault.rfind("Строка " + std::to_string(c.faultLine) + ": ", 0), 0u) << check.Fault;
    }
    EXPECT_NE(check.Fault.find(c.naming), std::string::npos) << check.Fault;
    EXPECT_TRUE(check.DataRecords.empty());
    // The message is the user's: Russian, no English word (the quoted character aside; hex
    // values are upper-case digits).
    std::string words = check.Fault;
    if (const auto open = words.find("«"); open != std::string::npos) words.erase(open, words.find("»") - open);
    EXPECT_TRUE(std::none_of(words.begin(), words.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })) << check.Fault;
}

std::string withCharacter(std::string line, std::size_t at, char c) {
    line[at] = c;
    return line;
}

INSTANTIATE_TEST_SUITE_P(
    HexImageCheck, HexImageRefuseTest,
    ::testing::Values(
        RefuseCase{"NonHexCharacter", join({rows(2), {withCharacter(Record(0x20, Bytes(16, 2)), 12, 'G')}}), 1, 3,
                   "недопустимый символ «G» в позиции 13"},
        RefuseCase{"NonHexByteShownByItsCode", {withCharacter(rows(1)[0], 20, '\xE9')}, 1, 1, "символ с кодом E9"},
        RefuseCase{"TruncatedLine", join({rows(1), {rows(2)[1].substr(0, 25)}, {Record(0x20, Bytes(16, 2))}}), 1, 2,
                   "длина записи"},
        RefuseCase{"EightByteRecord", {Record(0x00, Bytes(8, 0)), Record(0x08, Bytes(8, 1))}, 1, 1,
                   "должна содержать 16 байтов, а содержит 8"},
        // Only the last data record may be short: one followed by more data is named.
        RefuseCase{"ShortRecordBeforeAFullOne",
                   join({rows(1), {Record(0x10, Bytes(8, 1)), Record(0x20, Bytes(16, 2)), hexrec::EndOfFile()}}), 1, 2,
                   "должна содержать 16 байтов, а содержит 8: короче может быть только последняя запись данных"},
        RefuseCase{"ShortRecordThenAnExtendedAddressAndData",
                   {Record(0x00, Bytes(4, 0)), LinearAddress0, Record(0x10, Bytes(16, 1))}, 1, 1, "а содержит 4"},
        RefuseCase{"LongerThan16Bytes", {Record(0x00, Bytes(32, 0))}, 1, 1, "от 1 до 16 байтов, а содержит 32"},
        RefuseCase{"DataRecordWithoutData", {rows(1)[0], Record(0x10, {})}, 1, 2, "от 1 до 16 байтов, а содержит 0"},
        RefuseCase{"BadChecksum", join({rows(3), {badChecksum(Record(0x30, Bytes(16, 3)))}}), 1, 4,
                   "неверная контрольная сумма"},
        RefuseCase{"NoColon", {rows(1)[0].substr(1)}, 1, 1, "двоеточия"},
        // A character is named in whole words: by itself, as a blank, or by its code.
        RefuseCase{"StartsWithALetter", {"X" + rows(1)[0]}, 1, 1, "двоеточия, а начинается с символа «X»."},
        RefuseCase{"StartsWithABlank", {" " + rows(1)[0]}, 1, 1, "двоеточия, а начинается с пробела."},
        RefuseCase{"StartsWithAControlCharacter", {"\x01" + rows(1)[0]}, 1, 1,
                   "двоеточия, а начинается с символа с кодом 01."},
        RefuseCase{"BlankInside", {withCharacter(rows(1)[0], 4, ' ')}, 1, 1, "недопустимый пробел в позиции 5."},
        RefuseCase{"CarriageReturnInside", {rows(1)[0] + "\r" + rows(2)[1]}, 1, 1,
                   "недопустимый символ с кодом 0D в позиции 44."},
        RefuseCase{"ShorterThanARecord", {":0000"}, 1, 1, "короче 11"},
        RefuseCase{"AddressGap", {Record(0x00, Bytes(16, 0)), Record(0x20, Bytes(16, 2))}, 1, 2,
                   "адресу 0020, а ожидался адрес 0010"},
        RefuseCase{"NotFromAddressZero", {Record(0x10, Bytes(16, 1))}, 1, 1, "ожидался адрес 0000"},
        RefuseCase{"NonZeroExtendedAddress", {":020000040001F9", rows(1)[0]}, 1, 1, "расширенный адрес 0001"},
        RefuseCase{"UnknownRecordType", {rows(1)[0], Record(0, {0x01}, 6)}, 1, 2, "тип записи 06"},
        RefuseCase{"RecordAfterTheEnd", {rows(1)[0], hexrec::EndOfFile(), "", Record(0x10, Bytes(16, 1))}, 1, 4,
                   "после записи конца файла"},
        RefuseCase{"BlankLineBetweenRecords", {rows(2)[0], " ", rows(2)[1]}, 1, 2, "пустая строка"},
        RefuseCase{"EndOfFileWithData", {rows(1)[0], Record(0, {0x01}, 1)}, 1, 2, "конца файла не должна"},
        RefuseCase{"Beyond64KB", join({rows(4096), {Record(0x0000, Bytes(16, 7))}}), 1, 4097, "64 КБ"},
        // An embedded image: its line 1 is the version line, so its first record is line 2.
        RefuseCase{"LineNumbersOfAnEmbeddedImage", {rows(1)[0], badChecksum(rows(2)[1])}, 2, 3, "контрольная сумма"},
        RefuseCase{"NoDataRecords", {LinearAddress0, hexrec::EndOfFile()}, 1, 0, "нет ни одной записи данных"},
        RefuseCase{"NothingAtAll", {}, 1, 0, "нет ни одной записи данных"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
