/*
 * Tests the Contact ID helpers. A parameterised suite builds messages with ContactIdFromString and
 * expects ContactIdChecksumValid to return true, return false or raise EConvertError for each
 * case. Plain tests cover the stored-character filter and the fixed-position field getters. Each
 * test builds its own TContactID from text, so no state or call order is shared.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <optional>

#include "link/ContactID.h"
#include "link/ConvertError.h"

namespace {

struct ChecksumCase {
    const char* name;
    std::string text;
    std::optional<bool> valid;  // nullopt: raises EConvertError
    // googletest uses this to print the case name, rather than the raw struct, when it reports a
    // parameter.
    friend void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.name; }
};

class ContactIdChecksumTest : public testing::TestWithParam<ChecksumCase> {};

TEST_P(ContactIdChecksumTest, JudgesTheCheckCharacter) {
    const ChecksumCase& c = GetParam();
    // This is built outside EXPECT_THROW, so construction must accept non-hex and blank text; only
    // the checksum call is expected to raise.
    const TContactID msg = ContactIdFromString(c.text);
    if (c.valid)
        EXPECT_EQ(ContactIdChecksumValid(msg), *c.valid);
    else
        EXPECT_THROW(ContactIdChecksumValid(msg), EConvertError);
}

// 0001 18 1 130 01 015: sum 82 ('0' counts ten), 82 mod 15 = 7, check 8.
// 0001 18 1 602 01 003: sum 93, check 12 ('C' or 'c').
// 0001 18 1 130 01 014: sum 81, check 9.   0001 18 1 130 01 019: sum 86, check 4.
// 0001 18 1 130 01 01B: sum 88, check 2.   0001 18 1 130 01 01e: sum 91, check 14.
// 0001 18 1 130 01 013: sum 80, check 10 ('A' or 'a', never '0').
INSTANTIATE_TEST_SUITE_P(
    Messages, ContactIdChecksumTest,
    testing::Values(
        ChecksumCase{"Burglary", "0001181130010158", true},
        ChecksumCase{"BurglaryWrongCheck", "0001181130010157", false},
        ChecksumCase{"CheckTwelveUpper", "000118160201003C", true},
        ChecksumCase{"CheckTwelveLower", "000118160201003c", true},
        ChecksumCase{"CheckTwelveWrong", "000118160201003B", false},
        ChecksumCase{"CheckNine", "0001181130010149", true},
        ChecksumCase{"CheckFour", "0001181130010194", true},
        ChecksumCase{"CheckFourWrongLetter", "000118113001019d", false},
        ChecksumCase{"LetterInZone", "00011811300101B2", true},
        ChecksumCase{"LowerCaseLetterInZone", "00011811300101ee", true},
        ChecksumCase{"LowerCaseLetterUpperCheck", "00011811300101eE", true},
        ChecksumCase{"CheckTenUpper", "000118113001013A", true},
        ChecksumCase{"CheckTenLower", "000118113001013a", true},
        ChecksumCase{"CheckTenZeroFails", "0001181130010130", false},
        ChecksumCase{"FifteenCharactersFail", "000118113001015", false},
        ChecksumCase{"EmptyFails", "", false},
        ChecksumCase{"LongerTextUsesSixteenth", "0001181130010158XYZ", true},
        ChecksumCase{"NonHexRaises", "00011811300101+8", std::nullopt},
        ChecksumCase{"BlankRaises", "0001 81130010158", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContactIdTest, CharsValidAllowsTheStoredSetOnly) {
    EXPECT_TRUE(ContactIdCharsValid(""));
    // Upper-case hex digits and these five punctuation marks pass; the empty string passes because
    // it holds no disallowed character.
    EXPECT_TRUE(ContactIdCharsValid("0123456789ABCDEF+,/:>"));
    // Lower-case hex fails here even though the checksum cases accept it.
    EXPECT_FALSE(ContactIdCharsValid("000118113001015a"));
    EXPECT_FALSE(ContactIdCharsValid("0001 8"));
    EXPECT_FALSE(ContactIdCharsValid("G"));
    EXPECT_FALSE(ContactIdCharsValid("-"));
    EXPECT_FALSE(ContactIdCharsValid(std::string(1, '\0')));
}

// Positions 0-3 give the account, 7-9 the event code, 10-11 the partition and 12-14 the zone;
// positions 4-6 and the final check character are read by none of these getters.
TEST(ContactIdTest, FieldsAreCutByPosition) {
    const TContactID msg = ContactIdFromString("1234181602050038");
    EXPECT_EQ(ContactIdAccount(msg), "1234");
    EXPECT_EQ(ContactIdEventCode(msg), "602");
    EXPECT_EQ(ContactIdPartition(msg), "05");
    EXPECT_EQ(ContactIdZone(msg), "003");
    EXPECT_EQ(ContactIdText(msg), "1234181602050038");
    EXPECT_EQ(ContactIdToString(msg), "1234181602050038");
}

TEST(ContactIdTest, ShortTextGivesShortOrEmptyFields) {
    const TContactID msg = ContactIdFromString("123418160");
    EXPECT_EQ(ContactIdAccount(msg), "1234");
    // With nine characters the event code is cut to positions 7-8, and fields that start past the
    // end come back empty rather than raising.
    EXPECT_EQ(ContactIdEventCode(msg), "60");
    EXPECT_EQ(ContactIdPartition(msg), "");
    EXPECT_EQ(ContactIdZone(msg), "");
    EXPECT_EQ(ContactIdAccount(ContactIdFromString("12")), "12");
}

}  // namespace
