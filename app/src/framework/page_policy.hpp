#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/asset_table.hpp"

namespace velmarinx {

// The scheme and host the embedded front end is served from. WebKit needs a host for an origin:
// "velmarinx:///x" would be an opaque origin, cross-origin to everything, even itself.
inline constexpr std::string_view kAppScheme = "velmarinx";
inline constexpr std::string_view kAppOrigin = "velmarinx://app";
inline constexpr std::string_view kAppRootUrl = "velmarinx://app/";
// Origin reserved for the command channel. The channel itself is a script message handler and
// makes no request; the name stays listed so the policy keeps the shape the front end expects.
inline constexpr std::string_view kChannelOrigin = "velmarinx://ipc";

// The page policy of the window: five directives in a fixed order. `site_origin` is the maker's
// web site (https, no path), from which the page may show images and fetch.
std::string page_security_policy(std::string_view site_origin);

// The Content-Security-Policy header of one page: the policy with the page's script hashes
// merged into script-src and its style hashes into style-src ("'self'" kept first).
std::string merge_page_hashes(std::string_view policy, const std::vector<PageHash>& hashes);

}  // namespace velmarinx
