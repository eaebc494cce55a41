#include <gtest/gtest.h>

#include <string>

#include "support/web_address.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct AddressCase {
    std::string label;
    std::string address;
    bool http;
};

class HttpAddress : public ::testing::TestWithParam<AddressCase> {};

// The one rule every http(s) address of the program is held to: the registry mirror, a
// provider's base URL and a link leaving the window.
TEST_P(HttpAddress, IsHttpOrHttpsInAnyCaseWithAHost) {
    EXPECT_EQ(is_http_address(GetParam().address), GetParam().http) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HttpAddress,
    ::testing::Values(AddressCase{"Https", "https://example.test/a?b=1", true},
                      AddressCase{"HttpWithPort", "http://127.0.0.1:18789/#token=x", true},
                      AddressCase{"SchemeInCapitals", "HTTPS://Example.test", true},
                      AddressCase{"SchemeInMixedCase", "hTtP://example.test", true},
                      AddressCase{"HostAlone", "https://x", true},
                      AddressCase{"UnicodeHost", "https://\xE9\x95\x9C.example/", true},
                      AddressCase{"SpaceAfterHostLeftToCaller", "https://example.test/ a", true},
                      AddressCase{"NoHost", "https://", false},
                      AddressCase{"PathWithoutHost", "http:///etc", false},
                      AddressCase{"QueryWithoutHost", "https://?a=1", false},
                      AddressCase{"FragmentWithoutHost", "https://#x", false},
                      AddressCase{"CutShort", "https:/example.test", false},
                      AddressCase{"NoScheme", "example.test:8080/v1", false},
                      AddressCase{"SchemeRelative", "//example.test/", false},
                      AddressCase{"LeadingSpace", " https://example.test/", false},
                      AddressCase{"OtherScheme", "ftp://example.test/", false},
                      AddressCase{"LongerScheme", "httpss://example.test/", false},
                      AddressCase{"File", "file:///etc/passwd", false},
                      AddressCase{"JavaScript", "javascript:alert(1)//https://x", false},
                      AddressCase{"Empty", "", false}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
