#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/asset_table.hpp"

namespace velmarinx {

// What the app origin answers for one request.
struct ServedAsset {
    std::string key;   // the embedded file that was found
    std::string body;  // its plain bytes, unchanged
    std::string content_type;
    std::optional<std::string> security_policy;  // Content-Security-Policy, on pages only
};

// The path part of a URL of the app origin: no scheme, host, query or fragment; still escaped.
std::string url_path(std::string_view url);

// Percent-decodes a path; sequences that do not form valid UTF-8 become U+FFFD.
std::string decode_path(std::string_view path);

// Serves one request path: the file itself, else with ".html", else with "/index.html", else the
// page; none only when even the page is missing. `policy` is the configured page policy.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       std::string_view policy);

// The content type of served bytes: what the bytes say of themselves, else the requested path's
// extension.
std::string content_type_for(std::string_view requested_path, std::string_view bytes);

}  // namespace velmarinx
