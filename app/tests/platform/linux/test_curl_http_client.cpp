// The libcurl client under the shared HTTP client suite (tests/platform/test_http_client.cpp),
// and what only it does.
#include <gtest/gtest.h>

#include "platform/linux/curl_http_client.hpp"
#include "testing/fixture_server.hpp"
#include "testing/http_client_under_test.hpp"

namespace velmarinx {
namespace testing {

std::shared_ptr<const HttpClientFactory> client_factory(std::string extra_ca_file) {
    return make_curl_http_client_factory(std::move(extra_ca_file));
}

std::string missing_ca_file() {
    return "/nonexistent/ca.pem";
}

std::string readable_file_url() {
    return "file:///etc/hostname";
}

}  // namespace testing

namespace {

// The test CA is trusted only because the client was given it: without it the same server is
// refused.
TEST(CurlHttpClient, WithoutTheExtraCaTheTestServerIsUntrusted) {
    testing::FixtureServer server;
    auto made =
        make_curl_http_client_factory()->create(ClientOptions().with_timeout(std::chrono::seconds(30)));
    ASSERT_TRUE(made) << made.error();
    HttpResult result = fetch_head(*made.value(), HttpRequest::get(server.https_url("/status/200")));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->kind, HttpErrorKind::Connect);
}

}  // namespace
}  // namespace velmarinx
