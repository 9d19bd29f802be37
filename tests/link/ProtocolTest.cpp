// The protocol helpers: answer parsing, field splitting, number encodings and frames.
#include <gtest/gtest.h>

#include <ostream>

#include <optional>

#include "link/ConvertError.h"
#include "link/DevTorvix.h"
#include "link/Hex.h"
#include "link/SplitBySet.h"

namespace {

struct ParseCase {
    const char* name;
    std::string answer;
    std::string text;
    // PrintTo lets a failure show only the case name instead of dumping the whole struct.
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParseReplyTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseReplyTest, CutsTheUsefulText) {
    // The output starts as "stale", so the cases that expect "" prove ParseReply overwrites it
    // even when no answer is found.
    std::string text = "stale";
    TDevTorvix::ParseReply(GetParam().answer, text);
    EXPECT_EQ(text, GetParam().text);
}

// Taken together, the cases say the kept text lies after the first ':' (when there is one) and
// before the first upper-case "OK" after it, trimmed of blanks and control bytes at both ends.
// With no such "OK" the result is empty; for example "0001:1 OK 2 OK" gives "1", and "OK01:ABC"
// gives "".
INSTANTIATE_TEST_SUITE_P(
    Answers, ParseReplyTest,
    testing::Values(
        ParseCase{"AddressColonOk", "0001:ABC OK\r", "ABC"},
        ParseCase{"NoAddress", "ABCOK", "ABC"},
        ParseCase{"NoOkGivesEmpty", "0001:ABC\r", ""},
        ParseCase{"BlanksAndControlsDropped", "0001:\t  ABC \r\nOK\r\n", "ABC"},
        ParseCase{"LowerCaseOkIsNotTheEnd", "0001:ABCok", ""},
        ParseCase{"FirstColonOnly", "0001:12:34OK", "12:34"},
        ParseCase{"FirstOkOnly", "0001:1 OK 2 OK", "1"},
        ParseCase{"OkBeforeColonDoesNotCount", "OK01:ABC", ""},
        ParseCase{"MultiValueKeepsInnerBlanks", "000A: 3FF 200 0 OK\r", "3FF 200 0"},
        ParseCase{"Empty", "", ""},
        ParseCase{"OnlyOk", "OK", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    std::string text;
    std::string delimiters;
    TArrayOfString fields;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitBySetTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitBySetTest, KeepsEmptyFields) {
    // The field list starts non-empty to show that SplitBySet replaces its contents.
    TArrayOfString fields{"left over"};
    SplitBySet(GetParam().text, GetParam().delimiters, fields);
    EXPECT_EQ(fields, GetParam().fields);
}

// N delimiters always give N+1 fields, empty ones included, and empty text gives no fields. A NUL
// byte splits even though it is not in the set.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitBySetTest,
    testing::Values(
        SplitCase{"EmptyGivesNone", "", " ", {}},
        SplitCase{"OneField", "3FF", " ", {"3FF"}},
        SplitCase{"TwoValues", "3FF 200", " ", {"3FF", "200"}},
        SplitCase{"TwoBlanksGiveEmptyMiddle", "AB  CD", " ", {"AB", "", "CD"}},
        SplitCase{"TrailingBlankGivesEmptyLast", "AB ", " ", {"AB", ""}},
        SplitCase{"OnlyDelimiter", " ", " ", {"", ""}},
        SplitCase{"NulSplitsToo", std::string("AB\0CD", 5), " ", {"AB", "CD"}},
        SplitCase{"AnyCharacterOfTheSet", "a,b;c", ",;", {"a", "b", "c"}},
        SplitCase{"OtherCharactersStay", "a,b", " ", {"a,b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// HexN writes upper-case digits, zero-padded on the left to the width, and never cuts a longer
// value: 0x12345 at width 4 keeps all five digits.
TEST(HexTest, HexNPadsToAtLeastTheWidth) {
    EXPECT_EQ(HexN(1, 4), "0001");
    EXPECT_EQ(HexN(10, 4), "000A");
    EXPECT_EQ(HexN(0x3FF, 3), "3FF");
    EXPECT_EQ(HexN(0x12345, 4), "12345");
    EXPECT_EQ(HexN(253, 2), "FD");
    EXPECT_EQ(HexN(0, 1), "0");
    EXPECT_EQ(HexN(10, 1), "A");
}

struct NumberCase {
    std::string field;
    std::optional<int64_t> hex;  // nullopt: raises EConvertError
    std::optional<int64_t> dec;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.field << '"'; }
};

class NumberFieldTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberFieldTest, ConvertsOrRaises) {
    const NumberCase& c = GetParam();
    // Each text goes through both converters, and each converter must return the value or raise
    // EConvertError; no third outcome passes.
    if (c.hex)
        EXPECT_EQ(HexFieldToInt(c.field), *c.hex);
    else
        EXPECT_THROW(HexFieldToInt(c.field), EConvertError);
    if (c.dec)
        EXPECT_EQ(DecFieldToInt(c.field), *c.dec);
    else
        EXPECT_THROW(DecFieldToInt(c.field), EConvertError);
}

// Hex takes either letter case but no sign, prefix or blanks, while decimal takes one leading
// sign. "7FFFFFFFFFFFFFFF" is exactly INT64_MAX. "10000000000000000" read as hex is 2^64, which
// overflows and raises, yet fits as a decimal value. Twenty nines overflow even in decimal.
INSTANTIATE_TEST_SUITE_P(
    Fields, NumberFieldTest,
    testing::Values(
        NumberCase{"0", 0, 0}, NumberCase{"3FF", 0x3FF, std::nullopt},
        NumberCase{"3ff", 0x3FF, std::nullopt}, NumberCase{"0123", 0x123, 123},
        NumberCase{"", std::nullopt, std::nullopt}, NumberCase{" 1", std::nullopt, std::nullopt},
        NumberCase{"1 ", std::nullopt, std::nullopt}, NumberCase{"G", std::nullopt, std::nullopt},
        NumberCase{"-1", std::nullopt, -1}, NumberCase{"+7", std::nullopt, 7},
        NumberCase{"+", std::nullopt, std::nullopt}, NumberCase{"-", std::nullopt, std::nullopt},
        NumberCase{"+-1", std::nullopt, std::nullopt}, NumberCase{"0x10", std::nullopt, std::nullopt},
        NumberCase{"$10", std::nullopt, std::nullopt},
        NumberCase{"7FFFFFFFFFFFFFFF", INT64_MAX, std::nullopt},
        NumberCase{"10000000000000000", std::nullopt, 10000000000000000},
        NumberCase{"99999999999999999999", std::nullopt, std::nullopt}));

TEST(HexTest, DecimalTextToHexRaisesForNonNumbers) {
    // The output is padded to the width ("5" gives "05"). Empty text, letters and negative numbers
    // all raise rather than giving a value.
    EXPECT_EQ(DecimalTextToHex("255", 2), "FF");
    EXPECT_EQ(DecimalTextToHex("5", 2), "05");
    EXPECT_THROW(DecimalTextToHex("abc", 2), EConvertError);
    EXPECT_THROW(DecimalTextToHex("", 2), EConvertError);
    EXPECT_THROW(DecimalTextToHex("-1", 2), EConvertError);
}

TEST(HexTest, TrimTextDropsBytesUpToBlank) {
    // Only bytes at or below blank are cut, and only from the ends, so the inner blank of "A B"
    // stays. The \x01 in the leading run is dropped because it is at an end, not because it is
    // special.
    EXPECT_EQ(TrimText(" \t\r\n\x01" "A B\x1f \r"), "A B");
    EXPECT_EQ(TrimText("\r\n "), "");
    EXPECT_EQ(TrimText(""), "");
    EXPECT_EQ(TrimText("\xC0x\xFF"), "\xC0x\xFF");  // bytes above 127 are text
    // UpperAscii changes only a–z; bytes above 127 pass through unchanged.
    EXPECT_EQ(UpperAscii("aBz0ok\xE0"), "ABZ0OK\xE0");
}

struct FrameCase {
    const char* name;
    int objectNumber;
    int rs485Number;
    bool viaRs485;
    std::string plus;
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

class FrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, CarriesTheRoutedAddress) {
    const FrameCase& c = GetParam();
    // No worker is given, which is enough for frame building; the next test shows what
    // transactions do in that state.
    TDevTorvix dev(c.objectNumber, nullptr);
    dev.Rs485Number = c.rs485Number;
    dev.RouteViaRs485 = c.viaRs485;
    std::string frame;
    dev.BuildFrame("v", frame);
    EXPECT_EQ(frame, c.plus);
    dev.BuildFramePct("v", frame);
    // The '%' frame differs from the '+' frame only in its first character, so the address and
    // body rules are shared.
    EXPECT_EQ(frame, "%" + c.plus.substr(1));
}

// The address is the RS485 number when RouteViaRs485 is set and the object number otherwise,
// written as upper-case hex of at least four digits.
INSTANTIATE_TEST_SUITE_P(
    Addresses, FrameTest,
    testing::Values(FrameCase{"ObjectNumber", 1, 10, false, "+0001v\r"},
                    FrameCase{"ViaRs485", 1, 10, true, "+000Av\r"},
                    FrameCase{"UpperCaseHex", 0xBEEF, 0, false, "+BEEFv\r"},
                    FrameCase{"WiderThanFourDigits", 0x12345, 0, false, "+12345v\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DevTorvixTest, WithoutWorkerEveryTransactionFails) {
    TDevTorvix dev(1, nullptr);
    std::string text = "x";
    // Query fails and still clears the text it was given.
    EXPECT_FALSE(dev.Query("v", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(dev.Command("r=1"));
    // Asking for the current number returns true without touching the line; a real change must
    // send a frame, so it fails here, and the stored number stays at 1.
    EXPECT_TRUE(dev.SetObjectNumber(1));  // same number: nothing to send
    EXPECT_FALSE(dev.SetObjectNumber(2));
    int n = 0;
    dev.GetObjectNumber(n);
    EXPECT_EQ(n, 1);
}

TEST(DevTorvixTest, DefaultMasterKeyIsTheFactoryKey) {
    EXPECT_EQ(TDevTorvix::DefaultMasterKey, "9471");
}

}  // namespace
