#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/tokened_address.hpp"

namespace velmarinx {
namespace {

// Only an address whose fragment carries a token is guarded; a page's own anchors and queries are
// handed over as they are.
TEST(TokenedAddress, OnlyATokenInTheFragmentCounts) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://127.0.0.1:18789/#token=abc", true}, {"http://127.0.0.1:18789/#a=1&token=abc", true},
        {"https://x.test/docs#install", false},      {"https://x.test/?q=1#", false},
        {"https://x.test/?token=abc", false},        {"https://x.test/", false},
    };
    for (const auto& [url, carries] : cases)
        EXPECT_EQ(fragment_carries_token(url), carries) << url;
}

// The port is read as a browser would read the host: what it would connect to decides.
TEST(TokenedAddress, LoopbackPortsAreReadAsABrowserReadsTheHost) {
    const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> cases = {
        {"http://127.0.0.1:18789/#token=a", 18789},
        {"HTTP://LOCALHOST:8080#token=a", 8080},
        {"http://[::1]:9000/#token=a", 9000},
        {"http://127.1.2.3/#token=a", 80},
        {"https://localhost/#token=a", 443},
        {"http://x.test@127.0.0.1:7000/#token=a", 7000},
        {"http://127.0.0.1:7000\\@x.test/#token=a", 7000},
        {"http://127.0.0.1:7000?#token=a", 7000},
        {"http://localhost.:18789/#token=a", 18789},
        {"http://0x7f000001:18789/#token=a", 18789},
        {"http://2130706433/#token=a", 80},
        {"http://0177.0.0.1:18789/#token=a", 18789},
        {"http://[::ffff:127.0.0.1]:18789/#token=a", 18789},
        {"http://[::ffff:7f00:1]:18789/#token=a", 18789},
        {"http://0x80000001:18789/#token=a", std::nullopt},
        {"http://[::ffff:7f00:1]/#token=a", 80},
        {"http://x.test:18789/#token=a", std::nullopt},
        {"http://127.0.0.1@x.test:18789/#token=a", std::nullopt},
        {"http://127.0.0.1:70000/#token=a", std::nullopt},
        {"ftp://127.0.0.1:21/#token=a", std::nullopt},
        {"127.0.0.1:18789/#token=a", std::nullopt},
    };
    for (const auto& [url, port] : cases)
        EXPECT_EQ(loopback_port_of(url), port) << url;
}

TEST(TokenedAddress, WithoutTheFragmentEndsBeforeTheFirstNumberSign) {
    EXPECT_EQ(without_fragment("http://127.0.0.1:1/#token=a#b"), "http://127.0.0.1:1/");
    EXPECT_EQ(without_fragment("http://127.0.0.1:1/?q"), "http://127.0.0.1:1/?q");
}

}  // namespace
}  // namespace velmarinx
