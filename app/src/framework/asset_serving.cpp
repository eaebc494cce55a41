/*
 * Turns a request path into an embedded file with its content type and, for pages, a security
 * policy. The path is decoded and normalised to a table key, a fixed list of candidates is tried
 * in order, and the first one found is served. Its type comes from the leading bytes, then from
 * the requested extension. The code keeps no state between requests; the asset table supplies both
 * the bodies and the page hashes.
 */
#include "framework/asset_serving.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "framework/page_policy.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

// Only the text is folded to lower case, so the prefix must be given in lower case or it never
// matches.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Types the bytes announce themselves by their first bytes.
std::optional<std::string> sniffed_type(std::string_view bytes) {
    using namespace std::string_view_literals;
    struct Magic {
        std::string_view prefix;
        std::string_view type;
    };
    // The sv suffix keeps the length of each literal; without it the icon signature, which starts
    // with a zero byte, would become an empty prefix and match everything.
    static constexpr std::array<Magic, 8> kMagic{{
        {"\x89PNG\r\n\x1a\n"sv, "image/png"},
        {"\xFF\xD8\xFF"sv, "image/jpeg"},
        {"GIF87a"sv, "image/gif"},
        {"GIF89a"sv, "image/gif"},
        {"wOFF"sv, "font/woff"},
        {"wOF2"sv, "font/woff2"},
        {"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
        {"%PDF-"sv, "application/pdf"},
    }};
    for (const Magic& m : kMagic)
        if (bytes.substr(0, m.prefix.size()) == m.prefix) return std::string(m.type);
    // Bytes 4 to 7 of a RIFF file hold its size, which varies, so they are skipped.
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return "image/webp";

    // HTML may open with a byte order mark and blank space, so both are passed over before looking
    // for markup.
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    if (starts_with_ignoring_case(text, "<!doctype html") || starts_with_ignoring_case(text, "<html"))
        return "text/html";
    return std::nullopt;
}

std::string type_by_extension(std::string_view path) {
    std::size_t slash = path.rfind('/');
    // Only the last segment counts: in /v1.2/readme the dot belongs to a folder, so the name has
    // no extension.
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    static const std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
        {"html", "text/html"},
        {"htm", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/vnd.microsoft.icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"txt", "text/plain"},
    }};
    for (const auto& [ext, type] : kTypes)
        if (extension == ext) return std::string(type);
    // An extension missing from the table gives HTML, unlike a name with no dot at all.
    return "text/html";
}

}  // namespace

std::string url_path(std::string_view url) {
    if (std::size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
        std::size_t path_start = url.find_first_of("/?#");
        // A host followed directly by ? or # leaves no path: host?q=1 is cut to ?q=1 here and to
        // an empty string below.
        url = path_start == std::string_view::npos ? std::string_view() : url.substr(path_start);
    }
    std::size_t end = url.find_first_of("?#");
    return std::string(url.substr(0, end));
}

std::string decode_path(std::string_view path) {
    return lossy_utf8(percent_decode(path));
}

std::string content_type_for(std::string_view requested_path, std::string_view bytes) {
    if (auto sniffed = sniffed_type(bytes)) return *sniffed;
    return type_by_extension(requested_path);
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       std::string_view policy) {
    // Expects a path that is still escaped; decoding it twice would turn %2541 into A instead of
    // %41.
    std::string path = decode_path(request_path);
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty())
        path = "index.html";
    else if (path.front() == '/')
        path.erase(0, 1);

    const std::string key = "/" + path;
    // For /about the order is /about, /about.html, /about/index.html, then the root page, so an
    // unknown route still gets the page.
    for (const std::string& candidate :
         {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
        std::optional<std::string> body = table.find(candidate);
        if (!body) continue;
        ServedAsset served{candidate, std::move(*body), {}, std::nullopt};
        // Typed by the requested key, not the candidate, and read from served.body because body
        // has been moved from.
        served.content_type = content_type_for(key, served.body);
        if (candidate.ends_with(".html"))
            served.security_policy = merge_page_hashes(policy, table.hashes_for_page(candidate));
        return served;
    }
    return std::nullopt;
}

}  // namespace velmarinx
