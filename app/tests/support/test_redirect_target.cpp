#include <gtest/gtest.h>

#include "support/redirect_target.hpp"

namespace velmarinx {
namespace {

TEST(RedirectTarget, OriginsCompareByWhatReachesTheSameServer) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"https://API.Example/v1/chat", "https://api.example:443"},
        {"https://api.example:443/x", "https://api.example:443"},
        {"HTTP://h/x?y#z", "http://h:80"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://user:pw@h:81/x", "http://h:81"},
        {"http://[::1]:9/x", "http://[::1]:9"},
        {"http://[::1]/x", "http://[::1]:80"},
        {"/chat/completions", std::nullopt},
        {"http:///x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, origin] : cases)
        EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(RedirectTarget, LocationsReadAgainstTheAnsweringAddress) {
    const std::string base = "https://h:8443/v1/chat/completions?q=1";
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"http://other:1/x", "http://other:1/x"}, {"//other/x", "https://other/x"},
        {"/v2/chat", "https://h:8443/v2/chat"},   {"?q=2", "https://h:8443/v1/chat/completions?q=2"},
        {"next", "https://h:8443/v1/chat/next"},  {"", std::nullopt},
    };
    for (const auto& [location, target] : cases)
        EXPECT_EQ(redirect_target(base, location), target) << location;
    EXPECT_EQ(redirect_target("http://h", "x"), "http://h/x");
    EXPECT_EQ(redirect_target("not absolute", "/x"), std::nullopt);
    EXPECT_EQ(scheme_of("HTTPS://h"), "https");
    EXPECT_EQ(scheme_of("/x"), "");
}

}  // namespace
}  // namespace velmarinx
