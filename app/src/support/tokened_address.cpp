/*
 * Searches an address as plain text, in functions that share no state, to tell whether a token
 * follows its "#", which port it names on a loopback host, and what remains once the fragment is
 * cut.
 */
#include "support/tokened_address.hpp"

#include <charconv>

#include "support/loopback_host.hpp"
#include "support/text.hpp"

namespace velmarinx {

bool fragment_carries_token(std::string_view url) {
    const auto fragment = url.find('#');
    return fragment != std::string_view::npos && url.find("token=", fragment) != std::string_view::npos;
}

std::optional<std::uint16_t> loopback_port_of(std::string_view url) {
    const auto separator = url.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string scheme = lower_ascii(url.substr(0, separator));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view authority = url.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of("/\\?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A port follows the last ":" unless that colon is inside an IPv6 address's brackets.
    std::string_view host = authority;
    std::string_view port;
    const auto colon = authority.rfind(':');
    const auto bracket = authority.rfind(']');
    // In "[::1]" the last colon lies before the "]", so the whole text is the host and the port
    // stays empty.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (!may_be_loopback_host(host)) return std::nullopt;
    if (port.empty()) return static_cast<std::uint16_t>(scheme == "https" ? 443 : 80);
    std::uint16_t number = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // Both checks are needed: "70000" overflows 16 bits and sets the error, while "80x" parses as
    // 80 but stops before the end.
    if (error != std::errc() || end != port.data() + port.size()) return std::nullopt;
    return number;
}

std::string without_fragment(std::string_view url) {
    return std::string(url.substr(0, url.find('#')));
}

}  // namespace velmarinx
