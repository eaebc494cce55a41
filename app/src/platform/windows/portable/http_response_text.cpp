/*
 * Reads the text side of HTTP without calling the system: response heads, redirect targets and
 * host checks. Addresses go through one splitter that yields scheme, origin and path; redirect
 * resolution runs it on the base and again on the address it has put together, so both must have a
 * host and a web scheme. Text that does not parse gives a zero status, an empty optional or false.
 */
#include "platform/windows/portable/http_response_text.hpp"

#include <algorithm>
#include <cctype>

namespace velmarinx::windows {
namespace {

// The result is a view into the caller's text, so it must be copied before that text goes away.
// Line ends are taken off the back only.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The characters pass as unsigned char because std::tolower is undefined for negative values,
// which bytes above 127 would be where char is signed.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// "HTTP/1.1 404 Not Found" -> 404; 0 when the line does not read.
int status_of_line(std::string_view line) {
    if (line.rfind("HTTP/", 0) != 0) return 0;
    auto space = line.find(' ');
    // Room for three digits after the space is checked before they are read: "HTTP/1.1 404" has
    // its space at 8 and needs 12 characters.
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + (line[i] - '0');
    }
    // A fourth character must be a space, so "HTTP/1.1 2000" gives 0 rather than 200, while a line
    // that ends right after the code is accepted.
    if (line.size() > space + 4 && line[space + 4] != ' ') return 0;
    return status;
}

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
        // When no query or fragment follows, the length computed from npos is huge and substr cuts
        // it to what is left.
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

ResponseHead parse_response_head(std::string_view raw) {
    ResponseHead head;
    bool first = true;
    while (!raw.empty()) {
        auto end = raw.find('\n');
        std::string_view line = raw.substr(0, end);
        raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            head.status = status_of_line(line);
            first = false;
            continue;
        }
        // The blank line closes the head; anything after it is not looked at.
        if (line.empty()) break;
        if ((line.front() == ' ' || line.front() == '\t')) {
            // A continuation line with no header before it has nothing to join and is dropped.
            if (!head.headers.empty()) {
                std::string& value = head.headers.back().value;
                value += ' ';
                value += trim_blanks(line);
            }
            continue;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        head.headers.push_back({std::string(trim_blanks(line.substr(0, colon))),
                                std::string(trim_blanks(line.substr(colon + 1)))});
    }
    return head;
}

std::optional<std::string> resolve_redirect(std::string_view base, std::string_view location) {
    location = trim_blanks(location);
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
        // The path starts with "/", so the search finds one. From "/a/b?x=1" the location "c"
        // leads to "/a/c": the base's query is already gone and its last segment is replaced.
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

bool is_loopback_host(std::string_view host) {
    // The size is tested first because front() and back() are undefined on an empty view.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string lower = lower_ascii(host);
    return lower == "localhost" || lower == "::1" || lower.rfind("127.", 0) == 0;
}

}  // namespace velmarinx::windows
