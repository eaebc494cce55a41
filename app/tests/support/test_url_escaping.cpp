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
        EscapeCase{"EscapesKept", "https://x.test/%22%20%2f?q=%e5%BC", "https://x.test/%22%20%2f?q=%e5%BC"},
        EscapeCase{"LonePercentEncoded", "https://x.test/?q=%USERNAME%&r=100%&s=%4&t=%g1",
                   "https://x.test/?q=%25USERNAME%25&r=100%25&s=%254&t=%25g1"},
        EscapeCase{"BackslashInQueryAndFragmentEncoded", "https://x.test/?q=a\\#b\\",
                   "https://x.test/?q=a%5C#b%5C"},
        // Encoded there, "\" would let the browser read "evil.test" as the host.
        EscapeCase{"BackslashBeforeTheQueryReadAsSlash", "HTTP://127.0.0.1:1\\@evil.test\\a?q#f",
                   "HTTP://127.0.0.1:1/@evil.test/a?q#f"},
        EscapeCase{"BackslashEndingTheAddress", "http://x.test\\", "http://x.test/"},
        EscapeCase{"BackslashInOtherSchemesEncoded", "mailto:a\\b@x.test?subject=c\\",
                   "mailto:a%5Cb@x.test?subject=c%5C"},
        EscapeCase{"NonAsciiKept", "https://x.test/\xE5\xBC\xA0?n=O\xE2\x80\x99Neil",
                   "https://x.test/\xE5\xBC\xA0?n=O\xE2\x80\x99Neil"},
        EscapeCase{"AllowedPunctuationKept", "https://u:p@[::1]:8080/a;b,c!$'()*+~-._?x=[y]",
                   "https://u:p@[::1]:8080/a;b,c!$'()*+~-._?x=[y]"},
        EscapeCase{"Empty", "", ""}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
