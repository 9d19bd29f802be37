// The boot loader's line format, check byte and echo rule.
#include "update/BootLine.h"

#include "link/ConvertError.h"

#include <gtest/gtest.h>

namespace {

// One line with the data field RecordData should return. In ":0400400011223344BB" the nine
// characters before the data are the colon and the count, address and type digits; count 04 gives
// 8 data digits, "11223344", and "BB" follows them.
struct RecordCase {
    const char* name;
    std::string line;
    std::string data;
};

class RecordDataTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordDataTest, TakesTheDataField) { EXPECT_EQ(RecordData(GetParam().line), GetParam().data); }

INSTANTIATE_TEST_SUITE_P(
    BootLine, RecordDataTest,
    ::testing::Values(RecordCase{"SixteenBytes", ":10001000000102030405060708090A0B0C0D0E0F68",
                                 "000102030405060708090A0B0C0D0E0F"},
                      RecordCase{"FourBytes", ":0400400011223344BB", "11223344"},
                      RecordCase{"EndOfFileHasNone", ":00000001FF", ""},
                      RecordCase{"ShortLineHasNone", ":0000", ""},
                      RecordCase{"EmptyLine", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// -1 in check means BootCheckByte must throw EConvertError instead of returning a value.
struct CheckCase {
    const char* name;
    std::string data;
    int check;  // -1: a conversion error
};

class CheckByteTest : public ::testing::TestWithParam<CheckCase> {};

// The check is the exclusive or of the hex byte pairs. For "11223344": 11^22=33, 33^33=00,
// 00^44=44. For "ff0f": ff^0f=f0. In "F0F" the lone last digit counts as byte 0F, so F0^0F=FF.
TEST_P(CheckByteTest, IsTheExclusiveOrOfTheBytes) {
    const CheckCase& c = GetParam();
    if (c.check < 0)
        EXPECT_THROW(BootCheckByte(c.data), EConvertError);
    else
        EXPECT_EQ(BootCheckByte(c.data), c.check);
}

INSTANTIATE_TEST_SUITE_P(BootLine, CheckByteTest,
                         ::testing::Values(CheckCase{"OneByte", "A5", 0xA5},
                                           CheckCase{"FourBytes", "11223344", 0x44},
                                           CheckCase{"EqualBytesCancel", "5A5A", 0x00},
                                           CheckCase{"LowerCaseDigits", "ff0f", 0xF0},
                                           CheckCase{"OddDigitCountsAsByte", "F0F", 0xFF},
                                           CheckCase{"EmptyIsAnError", "", -1},
                                           CheckCase{"NonHexIsAnError", "11G2", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The command is "W", the record number, ":", the data, ":" and the check byte in two hex digits.
TEST(BootLine, GroupCommandCarriesRecordNumberDataAndCheck) {
    // A group whose only record carries 11 22 33 44, starting at image line 5.
    const TBootLine line = BootLineCommand("0004", "11223344");
    EXPECT_EQ(line.Command, "W0004:11223344:44");
    EXPECT_EQ(line.Check, 0x44);

    // 128 'A' digits are 64 bytes of AA, an even count that cancels to check 00. The length is
    // 1+4+1+128+1+2=137.
    const std::string data(128, 'A');  // four 16-byte records
    const TBootLine full = BootLineCommand("01F0", data);
    EXPECT_EQ(full.Command.size(), 137u);
    EXPECT_EQ(full.Command, "W01F0:" + data + ":00");
    // Empty data throws, as the check byte of empty data does.
    EXPECT_THROW(BootLineCommand("0008", ""), EConvertError);
}

// sent says whether the line went out; when it is false, GoodEcho fails whatever the answer is.
struct EchoCase {
    const char* name;
    bool sent;
    std::string answer;
    bool good;
};

class EchoTest : public ::testing::TestWithParam<EchoCase> {};

// Leading blanks and line ends are trimmed. The answer must then carry the command's record digits
// and OK; other digits, ERR or a cut-off answer fail.
TEST_P(EchoTest, RepeatsTheRecordNumber) {
    EXPECT_EQ(GoodEcho("W0A04:11223344:44", GetParam().sent, GetParam().answer), GetParam().good);
}

INSTANTIATE_TEST_SUITE_P(BootLine, EchoTest,
                         ::testing::Values(EchoCase{"Echoed", true, "+0001A04OK\r\n", true},
                                           EchoCase{"LeadingBlanksTrimmed", true, " \r\n+0001A04OK", true},
                                           EchoCase{"OtherDigits", true, "+0001999OK\r\n", false},
                                           EchoCase{"RefusedByTheLoader", true, "+0001ERR OK\r\n", false},
                                           EchoCase{"TransactionFailed", false, "+0001A04OK\r\n", false},
                                           EchoCase{"ShortAnswer", true, "+0001", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
