#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/text.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

struct LossyCase {
    std::string label;
    std::string bytes;
    std::string text;
    bool valid;
};

class LossyUtf8 : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossyUtf8, ReplacesEachIllFormedSubpartOnce) {
    EXPECT_EQ(lossy_utf8(GetParam().bytes), GetParam().text);
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LossyUtf8,
    ::testing::Values(LossyCase{"Empty", "", "", true}, LossyCase{"Ascii", "npm 10.9", "npm 10.9", true},
                      LossyCase{"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD", true},
                      LossyCase{"FourByte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
                      LossyCase{"LoneContinuation", "a\x80z", "a" + kReplacement + "z", false},
                      LossyCase{"Latin1Byte", "caf\xE9!", "caf" + kReplacement + "!", false},
                      LossyCase{"TruncatedAtEnd", "ab\xE2\x82", "ab" + kReplacement, false},
                      LossyCase{"TruncatedBeforeAscii", "\xE2\x82x", kReplacement + "x", false},
                      LossyCase{"Overlong", "\xC0\xAF", kReplacement + kReplacement, false},
                      LossyCase{"Surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement,
                                false},
                      LossyCase{"AboveMax", "\xF4\x90\x80\x80",
                                kReplacement + kReplacement + kReplacement + kReplacement, false},
                      LossyCase{"FF", "\xFF", kReplacement, false}),
    testing::ParamLabel());

struct TrimCase {
    std::string label;
    std::string text;
    std::string trimmed;
};

class TrimUnicode : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimUnicode, DropsUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim_unicode(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(Table, TrimUnicode,
                         ::testing::Values(TrimCase{"Empty", "", ""}, TrimCase{"OnlySpace", " \t\r\n", ""},
                                           TrimCase{"Ascii", "  /usr/bin \n", "/usr/bin"},
                                           TrimCase{"NoBreakAndIdeographic", "\xC2\xA0/opt\xE3\x80\x80",
                                                    "/opt"},
                                           TrimCase{"NextLineAndLineSeparator", "\xC2\x85x\xE2\x80\xA8", "x"},
                                           TrimCase{"InnerSpaceKept", " a b ", "a b"},
                                           TrimCase{"ZeroWidthIsNotSpace", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
                                           TrimCase{"IllFormedKept", " \xFF ", "\xFF"}),
                         testing::ParamLabel());

// One table for both cuts: each keeps whole characters only, whatever byte the limit lands on.
TEST(Utf8Cut, HeadAndTailKeepWholeCharactersOnly) {
    const std::string han = "\xE4\xB8\xAD";        // 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // 4 bytes
    struct Case {
        std::string text;
        std::size_t bytes;
        std::string head;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"", 4, "", ""},
        {"abc", 5, "abc", "abc"},
        {"abc", 2, "ab", "bc"},
        {"abc", 0, "", ""},
        {"a" + han, 4, "a" + han, "a" + han},
        {"a" + han, 3, "a", han},
        {"a" + han, 2, "a", ""},
        {han + "b", 2, "", "b"},
        {han + "b", 3, han, "b"},
        {emoji + emoji, 5, emoji, emoji},
        {emoji + emoji, 7, emoji, emoji},
        {emoji + emoji, 8, emoji + emoji, emoji + emoji},
        // The text itself already cut: its end lies inside a character.
        {"x" + han.substr(0, 2), 3, "x", "x" + han.substr(0, 2)},
        {"x" + emoji.substr(0, 3), 9, "x", "x" + emoji.substr(0, 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_head(c.text, c.bytes), c.head) << c.text << " " << c.bytes;
        EXPECT_EQ(utf8_tail(c.text, c.bytes), c.tail) << c.text << " " << c.bytes;
    }
}

TEST(HasUnicodeSpace, FindsWhiteSpaceAnywhereAndNothingElse) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"https://x/a", false},
        {"a b", true},
        {"tab\t", true},
        {"\xC2\x85next-line", true},
        {"x\xC2\xA0", true},                  // no-break space
        {"\xE3\x80\x80", true},               // ideographic space
        {"\xE2\x80\xA8", true},               // line separator
        {"\xE2\x80\x8B", false},              // zero width is not space
        {"\xE9\x95\x9C\xE5\x83\x8F", false},  // letters
        {"\xC2", false},                      // ill-formed, not space
        {"\xFF\x20", true},                   // a space after ill-formed bytes is still found
    };
    for (const auto& [text, space] : cases)
        EXPECT_EQ(has_unicode_space(text), space) << text;
}

struct FoldCase {
    std::string label;
    std::string a;
    std::string b;
    bool same;
};

class FoldCase_ : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldCase_, ComparesWithoutRegardToCase) {
    EXPECT_EQ(fold_case(GetParam().a) == fold_case(GetParam().b), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FoldCase_,
    ::testing::Values(FoldCase{"Ascii", "/Opt/Node", "/opt/NODE", true},
                      FoldCase{"SharpS",
                               "/Stra\xC3\x9F"
                               "e",
                               "/STRASSE", true},
                      FoldCase{"FinalSigma", "\xCE\xA3\xCE\xB1\xCF\x82", "\xCF\x83\xCE\xB1\xCF\x83", true},
                      FoldCase{"Ligature", "\xEF\xAC\x81le", "FILE", true},
                      FoldCase{"Cyrillic", "\xD0\x9F\xD0\xB0\xD0\xBF", "\xD0\xBF\xD0\x90\xD0\x9F", true},
                      FoldCase{"Different", "/opt/a", "/opt/b", false},
                      FoldCase{"TrailingSlashDiffers", "/opt", "/opt/", false},
                      FoldCase{"IllFormedKept", "A\xFF", "a\xFF", true}),
    testing::ParamLabel());

struct LowerCase {
    std::string label;
    std::string text;
    std::string lowered;
};

class LowerCase_ : public ::testing::TestWithParam<LowerCase> {};

TEST_P(LowerCase_, MapsEachCodePointToItsLowerCase) {
    EXPECT_EQ(lower_case(GetParam().text), GetParam().lowered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LowerCase_,
    ::testing::Values(LowerCase{"Ascii", "npm ERR! code ENOTEMPTY", "npm err! code enotempty"},
                      LowerCase{"Cyrillic", "\xD0\x9F\xD0\xB0", "\xD0\xBF\xD0\xB0"},
                      // Lower case, not folding: the sharp s, the long s and a ligature stay.
                      LowerCase{"SharpSStays", "\xC3\x9F", "\xC3\x9F"},
                      LowerCase{"LongSStays", "\xC5\xBFsh", "\xC5\xBFsh"},
                      LowerCase{"LigatureStays", "\xEF\xAC\x81", "\xEF\xAC\x81"},
                      // One code point that becomes two: I with a dot above.
                      LowerCase{"DottedCapitalI", "\xC4\xB0X", "i\xCC\x87x"},
                      LowerCase{"KelvinSign", "\xE2\x84\xAA", "k"},
                      LowerCase{"IllFormedKept", "A\xFF", "a\xFF"}),
    testing::ParamLabel());

struct Replacement {
    std::string label;
    std::string text;
    std::string what;
    std::string with;
    std::string replaced;
};

class ReplaceEvery : public ::testing::TestWithParam<Replacement> {};

TEST_P(ReplaceEvery, ReplacesEachOccurrenceOnce) {
    const Replacement& c = GetParam();
    EXPECT_EQ(replace_every(c.text, c.what, c.with), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplaceEvery,
                         ::testing::Values(Replacement{"Several", "a tok b tok", "tok", "***", "a *** b ***"},
                                           Replacement{"Adjacent", "toktok", "tok", "*", "**"},
                                           Replacement{"None", "nothing here", "tok", "***", "nothing here"},
                                           Replacement{"EmptyChangesNothing", "abc", "", "*", "abc"},
                                           // A replacement holding what it replaces is not replaced again.
                                           Replacement{"ReplacementHoldsIt", "xx", "x", "[x]", "[x][x]"},
                                           // Left to right, none overlapping.
                                           Replacement{"Overlapping", "aaa", "aa", "b", "ba"}),
                         testing::ParamLabel());

struct DecimalCase {
    std::string label;
    std::string text;
    std::optional<std::uint64_t> value;
};

class ReadUnsignedDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ReadUnsignedDecimal, TakesAnOptionalPlusThenDigitsBelow2To64) {
    EXPECT_EQ(read_unsigned_decimal(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadUnsignedDecimal,
    ::testing::Values(DecimalCase{"Digits", "22631", 22631}, DecimalCase{"Plus", "+7", 7},
                      DecimalCase{"LeadingZeros", "007", 7}, DecimalCase{"Zero", "0", 0},
                      DecimalCase{"Largest", "18446744073709551615", UINT64_MAX},
                      DecimalCase{"LargestWithZeros", "0018446744073709551615", UINT64_MAX},
                      DecimalCase{"PastLargest", "18446744073709551616", std::nullopt},
                      DecimalCase{"Empty", "", std::nullopt}, DecimalCase{"PlusAlone", "+", std::nullopt},
                      DecimalCase{"TwoPlus", "++1", std::nullopt}, DecimalCase{"Minus", "-1", std::nullopt},
                      DecimalCase{"Space", " 1", std::nullopt}, DecimalCase{"Letter", "1a", std::nullopt},
                      DecimalCase{"FullWidthDigit", "\xEF\xBC\x91", std::nullopt}),
    testing::ParamLabel());

TEST(LowerAscii, LowersAsciiLettersAndKeepsEveryOtherByte) {
    EXPECT_EQ(lower_ascii("HTTPS"), "https");
    EXPECT_EQ(lower_ascii("LocalHost:8080/@[Z]"), "localhost:8080/@[z]");
    // Not Unicode lower case: the Kelvin sign, a capital A with grave and a lone byte stay.
    EXPECT_EQ(lower_ascii("\xE2\x84\xAA\xC3\x80\xC0"), "\xE2\x84\xAA\xC3\x80\xC0");
    EXPECT_EQ(lower_ascii(""), "");
}

TEST(PercentDecode, DecodesEscapesAndKeepsWhatIsNotOne) {
    EXPECT_EQ(percent_decode("p%40ss%2Fw%3a"), "p@ss/w:");
    EXPECT_EQ(percent_decode("%e4%B8%AD"), "\xE4\xB8\xAD");
    EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
    // A "%" without two hexadecimal digits after it is a character like any other.
    EXPECT_EQ(percent_decode("100%"), "100%");
    EXPECT_EQ(percent_decode("%4"), "%4");
    EXPECT_EQ(percent_decode("%G1%1"), "%G1%1");
    EXPECT_EQ(percent_decode("%%41"), "%A");
    EXPECT_EQ(percent_decode(""), "");
}

TEST(LowerHex, TwoDigitsPerByteWithLeadingZeros) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff, 0x10};
    EXPECT_EQ(lower_hex(bytes), "000fa5ff10");
    EXPECT_EQ(lower_hex({}), "");
}

}  // namespace
}  // namespace velmarinx
