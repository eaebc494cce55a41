#include <gtest/gtest.h>

#include "support/url_escaping.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct EscapeCase {
    std::string label;
    std::string url;
    std::string escaped;
};

class EscapeOutsideUrlCharacters : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeOutsideUrlCharacters, LeavesNothingThatEndsAnArgument) {
    EXPECT_EQ(escape_outside_url_characters(GetParam().url), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapeOutsideUrlCharacters,
    ::testing::Values(
        EscapeCase{"Plain", "https://example.test/a/b?c=1&d=2#top", "https://example.test/a/b?c=1&d=2#top"},
        EscapeCase{"QuoteAndSpaces", "http://x.example/a b\" --injected-flag \"c",
                   "http://x.example/a%20b%22%20--injected-flag%20%22c"},
        EscapeCase{"ShellCharacters", "https://x.test/<a>^`{|}", "https://x.test/%3Ca%3E%5E%60%7B%7C%7D"},
        EscapeCase{"ControlCharacters", std::string("https://x.test/\t\r\n\x01\x7f\0z", 22),
                   "https://x.test/%09%0D%0A%01%7F%00z"},
        EscapeCase{"EscapesKept", "https://x.test/%22%20?q=100%", "https://x.test/%22%20?q=100%"},
        EscapeCase{"NonAsciiKept", "https://x.test/\xE5\xBC\xA0?n=O\xE2\x80\x99Neil",
                   "https://x.test/\xE5\xBC\xA0?n=O\xE2\x80\x99Neil"},
        EscapeCase{"AllowedPunctuationKept", "https://u:p@[::1]:8080/a;b,c!$'()*+~-._?x=[y]",
                   "https://u:p@[::1]:8080/a;b,c!$'()*+~-._?x=[y]"},
        EscapeCase{"Empty", "", ""}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
