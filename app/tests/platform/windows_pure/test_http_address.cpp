/*
 * Checks two helpers that work on address text alone: one turns a redirect's location into the
 * next full address, the other tells https from other schemes. Each row of the redirect table goes
 * through a single parameterised body, so a new form of location needs only a new row.
 */
#include <gtest/gtest.h>

#include "platform/windows_pure/http_address.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct RedirectCase {
    std::string label;
    std::string base;
    std::string location;
    // No value means the redirect is refused: the scheme is not http or https, or no host is
    // named.
    std::optional<std::string> target;
};

// The leading :: reaches GoogleTest, because plain testing inside velmarinx is the project's own
// namespace, the one holding ParamLabel.
class RedirectTarget : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectTarget, ResolvesAgainstTheAddressThatAnswered) {
    const auto& c = GetParam();
    EXPECT_EQ(windows::resolve_redirect(c.base, c.location), c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, RedirectTarget,
    ::testing::Values(
        RedirectCase{"absolute", "https://a.test/x/y", "https://b.test/z", "https://b.test/z"},
        RedirectCase{"absolute_plain_http", "https://a.test/x", "http://b.test/", "http://b.test/"},
        RedirectCase{"scheme_relative", "https://a.test/x", "//b.test/z?q", "https://b.test/z?q"},
        RedirectCase{"origin_relative", "http://a.test:8080/x/y?q#f", "/redirect/1",
                     "http://a.test:8080/redirect/1"},
        RedirectCase{"path_relative", "http://a.test/x/y?q", "z", "http://a.test/x/z"},
        RedirectCase{"path_relative_from_the_root", "http://a.test", "z", "http://a.test/z"},
        RedirectCase{"query_only", "http://a.test/x/y?q", "?r", "http://a.test/x/y?r"},
        RedirectCase{"blanks_trimmed", "http://a.test/x", " /y ", "http://a.test/y"},
        RedirectCase{"other_scheme_refused", "https://a.test/x", "file:///etc/passwd", std::nullopt},
        RedirectCase{"base_not_web", "ftp://a.test/x", "/y", std::nullopt},
        RedirectCase{"no_host", "https://a.test/x", "https:///y", std::nullopt}),
    testing::ParamLabel());

TEST(HttpAddressText, HttpsIsRecognised) {
    EXPECT_TRUE(windows::is_https_address("HTTPS://a.test/"));
    EXPECT_FALSE(windows::is_https_address("http://a.test/"));
    // The scheme must end right at the colon, so comparing only the first five letters would
    // wrongly accept this address.
    EXPECT_FALSE(windows::is_https_address("https-not://a.test/"));
}

}  // namespace
}  // namespace velmarinx
