#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/asset_table.hpp"

namespace velmarinx {

// Where the embedded front end is served from and the command channel's origins, as each web
// view needs them.
struct AppOrigins {
    std::string_view scheme;
    std::string_view app_origin;
    std::string_view root_url;
    // The command channel's origins as the page policy's connect-src lists them.
    std::string_view channel_sources;
};

// WebKitGTK: a scheme of our own. WebKit needs a host for an origin: "velmarinx:///x" would be an
// opaque origin, cross-origin to everything, even itself. The channel is a script message handler
// and makes no request; its origin stays listed so the policy keeps the shape the front end
// expects.
inline constexpr AppOrigins kWebKitOrigins{"velmarinx", "velmarinx://app", "velmarinx://app/",
                                           "velmarinx://ipc"};

// WebView2: custom schemes need registering before the environment exists and differ between
// runtime versions, so the files are served over http under a host name of the ".localhost"
// domain, which never reaches a network: the web view hands every request for it to the host.
// The channel is the web view's web messages; its origins are listed, over http and https, for
// the same reason as above.
inline constexpr AppOrigins kWebView2Origins{"http", "http://velmarinx.localhost",
                                             "http://velmarinx.localhost/",
                                             "http://ipc.localhost https://ipc.localhost"};

// The origins of this build's web view: WebView2 on Windows, WebKitGTK elsewhere.
#ifdef _WIN32
inline constexpr const AppOrigins& kBuildOrigins = kWebView2Origins;
#else
inline constexpr const AppOrigins& kBuildOrigins = kWebKitOrigins;
#endif
inline constexpr std::string_view kAppScheme = kBuildOrigins.scheme;
inline constexpr std::string_view kAppOrigin = kBuildOrigins.app_origin;
inline constexpr std::string_view kAppRootUrl = kBuildOrigins.root_url;
inline constexpr std::string_view kChannelSources = kBuildOrigins.channel_sources;

// The page policy of the window: five directives in a fixed order. `site_origin` is the maker's
// web site (https, no path), from which the page may show images and fetch; `channel_sources`
// the command channel's origins.
std::string page_security_policy(std::string_view site_origin,
                                 std::string_view channel_sources = kChannelSources);

// The Content-Security-Policy header of one page: the policy with the page's script hashes
// merged into script-src and its style hashes into style-src ("'self'" kept first).
std::string merge_page_hashes(std::string_view policy, const std::vector<PageHash>& hashes);

}  // namespace velmarinx
