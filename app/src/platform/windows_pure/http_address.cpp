#include "platform/windows_pure/http_address.hpp"

#include "support/http_response_head.hpp"
#include "support/text.hpp"

namespace velmarinx::windows {
namespace {

// The scheme (lower case) and the origin ("scheme://authority") of an absolute address.
struct AddressParts {
    std::string scheme;
    std::string origin;
    std::string path;  // from the first "/" after the authority, without query or fragment
};

std::optional<AddressParts> split_address(std::string_view url) {
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    AddressParts parts;
    parts.scheme = lower_ascii(url.substr(0, colon));
    auto authority_end = url.find_first_of("/?#", colon + 3);
    if (authority_end == colon + 3) return std::nullopt;  // no host
    parts.origin = std::string(url.substr(0, authority_end));
    if (authority_end != std::string_view::npos && url[authority_end] == '/') {
        auto path_end = url.find_first_of("?#", authority_end);
        parts.path = std::string(url.substr(authority_end, path_end - authority_end));
    }
    // push_back rather than assigning "/": GCC 12 at -O3 warns falsely about the assignment.
    if (parts.path.empty()) parts.path.push_back('/');
    return parts;
}

bool is_web_scheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

}  // namespace

std::optional<std::string> resolve_redirect(std::string_view base, std::string_view location) {
    location = trim_header_blanks(location);
    auto from = split_address(base);
    if (!from || !is_web_scheme(from->scheme)) return std::nullopt;
    // Appended piece by piece: GCC 12 at -O3 warns falsely about chained string concatenation.
    std::string target;
    if (location.find("://") != std::string_view::npos &&
        location.find_first_of("/?#") > location.find("://")) {
        target.append(location);
    } else if (location.rfind("//", 0) == 0) {
        target.append(from->scheme).append(":").append(location);
    } else if (!location.empty() && location.front() == '/') {
        target.append(from->origin).append(location);
    } else if (!location.empty() && location.front() == '?') {
        target.append(from->origin).append(from->path).append(location);
    } else {
        const auto slash = from->path.rfind('/');
        target.append(from->origin)
            .append(std::string_view(from->path).substr(0, slash + 1))
            .append(location);
    }
    auto to = split_address(target);
    if (!to || !is_web_scheme(to->scheme)) return std::nullopt;
    return target;
}

bool is_https_address(std::string_view url) {
    auto parts = split_address(url);
    return parts && parts->scheme == "https";
}

}  // namespace velmarinx::windows
