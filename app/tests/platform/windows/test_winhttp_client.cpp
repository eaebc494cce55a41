// The WinHTTP client under the shared HTTP client suite (tests/platform/test_http_client.cpp).
#include "platform/windows/winhttp_client.hpp"
#include "testing/http_client_under_test.hpp"

namespace velmarinx::testing {

// The fixture server's CA reaches WinHTTP through the user's root store; the file given here
// need only be readable.
std::shared_ptr<const HttpClientFactory> client_factory(std::string extra_ca_file) {
    return make_winhttp_client_factory(std::move(extra_ca_file));
}

std::string missing_ca_file() {
    return "C:\\nonexistent\\ca.pem";
}

std::string readable_file_url() {
    return "file:///C:/windows/win.ini";
}

}  // namespace velmarinx::testing
