/*
 * Decides whether a host leads back to this machine by reading it with read_host_as_browser, then
 * testing the resulting address or name. IPv4 results arrive in mapped IPv6 form, so one address
 * test serves both kinds. A host that is invalid or unread counts as no in is_loopback_host, and
 * may_be_loopback_host turns the unread case into a yes.
 */
#include "support/loopback_host.hpp"

#include <algorithm>
#include <string>

#include "support/browser_host.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

// 127.0.0.0/8, or 0.0.0.0, which a connection reaches this machine through.
bool is_loopback_ipv4(std::uint8_t first, std::uint8_t second, std::uint8_t third, std::uint8_t fourth) {
    return first == 127 || (first == 0 && second == 0 && third == 0 && fourth == 0);
}

bool is_loopback_address(const std::array<std::uint8_t, 16>& address) {
    const bool zero_before_last_four =
        std::all_of(address.begin(), address.begin() + 12, [](auto b) { return b == 0; });
    const bool mapped = std::all_of(address.begin(), address.begin() + 10, [](auto b) { return b == 0; }) &&
                        address[10] == 0xFF && address[11] == 0xFF;
    if (mapped) return is_loopback_ipv4(address[12], address[13], address[14], address[15]);
    // ::1, or ::, which a connection reaches this machine through.
    return zero_before_last_four && address[12] == 0 && address[13] == 0 && address[14] == 0 &&
           address[15] <= 1;
}

bool is_localhost_name(std::string domain) {
    // Drops a single dot, so "localhost." matches. The dot in ".localhost" keeps "mylocalhost"
    // out.
    if (domain.ends_with('.')) domain.pop_back();
    return domain == "localhost" || domain.ends_with(".localhost");
}

}  // namespace

bool is_loopback_host(std::string_view host) {
    // Comes first because a name such as "127.example" would be read as a Domain and fail the
    // localhost test.
    if (lower_ascii(host).starts_with("127.")) return true;
    // The HTTP clients hand over an IPv6 host without its brackets.
    const std::string bracketed = host.find(':') != std::string_view::npos && !host.starts_with('[')
                                      ? "[" + std::string(host) + "]"
                                      : std::string(host);
    const BrowserHost read = read_host_as_browser(bracketed);
    switch (read.kind) {
        case BrowserHost::Kind::Ipv4:
        case BrowserHost::Kind::Ipv6:
            return is_loopback_address(read.address);
        case BrowserHost::Kind::Domain:
            return is_localhost_name(read.domain);
        case BrowserHost::Kind::Invalid:
        case BrowserHost::Kind::Unread:
            return false;
    }
    return false;
}

bool may_be_loopback_host(std::string_view host) {
    // is_loopback_host gives false for Unread and Invalid alike, so the host is read again to tell
    // them apart.
    return is_loopback_host(host) || read_host_as_browser(host).kind == BrowserHost::Kind::Unread;
}

}  // namespace velmarinx
