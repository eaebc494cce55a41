/*
 * Takes absolute addresses apart by text alone and builds from the pieces either a comparable
 * origin or the next address of a redirect. Both start from the same split into scheme, authority
 * and rest, and give none when that split fails. Only the origin is normalized; a redirect's
 * address reuses the pieces as they were written.
 */
#include "support/redirect_target.hpp"

#include <cctype>

#include "support/text.hpp"

namespace velmarinx {
namespace {

// The length of "scheme:" at the start of `url`, or 0 when it has none.
std::size_t scheme_length(std::string_view url) {
    // The cast matters: the character tests are undefined for negative values, which a plain char
    // can hold for bytes above 0x7F.
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url.front()))) return 0;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':') return i + 1;
        // A character no scheme may hold ends the search, so in "a/b:c" the "/" stops it before
        // the colon is reached and the text counts as relative.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

// The views borrow from the address given to split, so they must not outlive its text.
struct Split {
    std::string_view scheme;     // without ":"
    std::string_view authority;  // between "//" and the path
    std::string_view rest;       // path, query and fragment
};

std::optional<Split> split(std::string_view url) {
    const std::size_t colon = scheme_length(url);
    if (colon == 0 || url.substr(colon, 2) != "//") return std::nullopt;
    std::string_view after = url.substr(colon + 2);
    const std::size_t end = after.find_first_of("/?#");
    Split parts{url.substr(0, colon - 1), after.substr(0, end),
                end == std::string_view::npos ? std::string_view() : after.substr(end)};
    // Two slashes followed directly by a path name no host, so such an address is refused.
    if (parts.authority.empty()) return std::nullopt;
    return parts;
}

}  // namespace

std::string scheme_of(std::string_view url) {
    const std::size_t colon = scheme_length(url);
    return colon == 0 ? std::string() : lower_ascii(url.substr(0, colon - 1));
}

std::optional<std::string> origin_of(std::string_view url) {
    auto parts = split(url);
    if (!parts) return std::nullopt;
    std::string_view host_port = parts->authority;
    if (auto at = host_port.rfind('@'); at != std::string_view::npos) host_port.remove_prefix(at + 1);
    // A port follows the last ":" unless that colon is inside an IPv6 address's brackets.
    std::string_view host = host_port;
    std::string_view port;
    const std::size_t colon = host_port.rfind(':');
    const std::size_t bracket = host_port.rfind(']');
    // In "[::1]" the last colon is at 2 and the bracket at 4, so all of it is the host; in
    // "[::1]:81" the colon at 5 comes after the bracket and the port is "81".
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = host_port.substr(0, colon);
        port = host_port.substr(colon + 1);
    }
    const std::string scheme = lower_ascii(parts->scheme);
    std::string effective_port(port);
    // A bare final ":" leaves the port empty too and gets the same default. For schemes other than
    // these two it stays empty, and the origin ends in ":".
    if (effective_port.empty()) effective_port = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
    return scheme + "://" + lower_ascii(host) + ":" + effective_port;
}

std::optional<std::string> redirect_target(std::string_view base, std::string_view location) {
    auto parts = split(base);
    if (!parts || location.empty()) return std::nullopt;
    if (scheme_length(location) != 0) return std::string(location);
    if (location.starts_with("//")) return std::string(parts->scheme) + ":" + std::string(location);
    const std::string root = std::string(parts->scheme) + "://" + std::string(parts->authority);
    if (location.front() == '/') return root + std::string(location);
    // Query and fragment go first, so that a "/" in them is not taken for a folder: "/a/b?n=/c/d"
    // gives the path "/a/b", and the location "e" then leads to "/a/e".
    std::string_view path = parts->rest.substr(0, parts->rest.find_first_of("?#"));
    if (location.front() == '?') return root + std::string(path) + std::string(location);
    // Relative to the folder of the path that answered.
    const std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash + 1));
    return root + folder + std::string(location);
}

}  // namespace velmarinx
