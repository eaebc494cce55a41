#include "support/url_escaping.hpp"

#include <algorithm>
#include <array>

#include "support/redirect_target.hpp"

namespace velmarinx {
namespace {

bool needs_escaping(unsigned char byte) {
    if (byte <= 0x20 || byte == 0x7f) return true;
    switch (byte) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the "%" at `at` begins a "%XX" escape.
bool begins_escape(std::string_view url, std::size_t at) {
    return at + 2 < url.size() && is_hex_digit(url[at + 1]) && is_hex_digit(url[at + 2]);
}

// A browser reads "\" as "/" before the query in the addresses of these schemes (the special
// schemes of the URL standard); in any other place, or another scheme, it is a character of its own.
bool backslash_is_slash_scheme(const std::string& scheme) {
    static constexpr std::array<std::string_view, 6> kSchemes{"http", "https", "ws", "wss", "ftp", "file"};
    return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end();
}

}  // namespace

std::string escape_outside_url_characters(std::string_view url) {
    constexpr char kHex[] = "0123456789ABCDEF";
    // Where a "\" stands for "/": up to the query or fragment of an address of a special scheme.
    const std::size_t slash_end =
        backslash_is_slash_scheme(scheme_of(url)) ? url.find_first_of("?#") : std::size_t{0};
    std::string escaped;
    escaped.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' && i < slash_end) {
            // Written as the browser reads it, so the host and path stay the ones it would open.
            escaped += '/';
            continue;
        }
        if (!needs_escaping(byte) && !(c == '%' && !begins_escape(url, i))) {
            escaped += c;
            continue;
        }
        escaped += '%';
        escaped += kHex[byte >> 4];
        escaped += kHex[byte & 0x0f];
    }
    return escaped;
}

}  // namespace velmarinx
