#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmarinx {

// The host of a web address as a browser reads it before it connects, following the URL
// standard's host parser: "[...]" is an IPv6 address; anything else is percent-decoded, mapped to
// ASCII as international names are (case, full-width forms, the ideographic full stops, the
// characters that mapping ignores), and, when its last label is a number, read as an IPv4
// address in any of the forms a browser accepts (2130706433, 0x7f000001, 0177.0.0.1, 127.1, a
// trailing dot).
struct BrowserHost {
    enum class Kind {
        Ipv4,     // `address` in its mapped IPv6 form (::ffff:a.b.c.d)
        Ipv6,     // `address`
        Domain,   // `domain`, lower-case ASCII, a trailing dot kept
        Invalid,  // nothing a browser would connect to
        Unread    // a name with characters outside ASCII that the mapping here does not cover
    };
    Kind kind = Kind::Invalid;
    std::array<std::uint8_t, 16> address{};
    std::string domain;
};

BrowserHost read_host_as_browser(std::string_view host);

}  // namespace velmarinx
