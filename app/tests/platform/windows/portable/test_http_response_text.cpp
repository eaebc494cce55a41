/*
 * Checks the text side of HTTP without opening a connection: splitting a response head into status
 * and headers, turning a Location value into a full address, and recognising https addresses and
 * loopback hosts. Each function takes strings and returns its result directly, so the tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/windows/portable/http_response_text.hpp"
#include "support/param_label.hpp"

namespace velmarinx {
namespace {

TEST(ResponseHeadText, ReadsStatusHeadersAndContinuationLines) {
    ResponseHead head = windows::parse_response_head(
        "HTTP/1.1 404 Not Found\r\nContent-Type:  text/plain \r\nX-Long: one\r\n\ttwo\r\nno colon here\r\n"
        "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n");
    EXPECT_EQ(head.status, 404);
    // Six lines follow the status line, but the one starting with a tab joins X-Long and the one
    // without a colon is dropped, leaving four. The assertion stops the test here, as the indexes
    // 2 and 3 below need those entries.
    ASSERT_EQ(head.headers.size(), 4u);
    EXPECT_EQ(head.header("content-type"), "text/plain");
    EXPECT_EQ(head.header("x-long"), "one two");
    // A repeated name keeps one entry per line, in the order received, so the cookies are read by
    // index and not by name.
    EXPECT_EQ(head.headers[2].value, "a=1");
    EXPECT_EQ(head.headers[3].value, "b=2");
}

// Zero stands for a failed read. The code must be exactly three digits, so 2x0 and 2000 both fail,
// but the reason phrase and the version's minor part may be absent, as the 204 line shows.
TEST(ResponseHeadText, StatusLineThatDoesNotReadGivesZero) {
    for (const char* raw :
         {"", "HTTP/1.1\r\n\r\n", "HTTP/1.1 2x0 OK\r\n", "HTTP/1.1 2000\r\n", "XTTP/1.1 200 OK\r\n"})
        EXPECT_EQ(windows::parse_response_head(raw).status, 0) << raw;
    EXPECT_EQ(windows::parse_response_head("HTTP/2 204\r\n").status, 204);
}

struct RedirectCase {
    std::string label;
    std::string base;
    std::string location;
    std::optional<std::string> target;
};

class RedirectTarget : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectTarget, ResolvesAgainstTheAddressThatAnswered) {
    const auto& c = GetParam();
    EXPECT_EQ(windows::resolve_redirect(c.base, c.location), c.target);
}

// A relative path replaces what follows the base's last slash, with the query dropped first:
// /x/y?q and z give /x/z. A location of ?r keeps /x/y and replaces the query alone. A result that
// is not http or https, or has no host, is nullopt.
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

TEST(HttpAddressText, HttpsAndLoopbackAreRecognised) {
    EXPECT_TRUE(windows::is_https_address("HTTPS://a.test/"));
    EXPECT_FALSE(windows::is_https_address("http://a.test/"));
    // The scheme has to match as a whole; beginning with https is not enough.
    EXPECT_FALSE(windows::is_https_address("https-not://a.test/"));
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1", "[::1]"})
        EXPECT_TRUE(windows::is_loopback_host(host)) << host;
    for (const char* host : {"localhost.test", "128.0.0.1", "example.com", "", "[::2]"})
        EXPECT_FALSE(windows::is_loopback_host(host)) << host;
}

}  // namespace
}  // namespace velmarinx
