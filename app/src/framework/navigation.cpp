/*
 * Sorts the addresses a window is asked to visit by reducing each to its origin, comparing that
 * with the app origin and only then consulting the permission grant.
 */
#include "framework/navigation.hpp"

#include <algorithm>

namespace velmarinx {

std::string url_origin(std::string_view url) {
    std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
    std::string scheme(url.substr(0, scheme_end));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    std::string_view rest = url.substr(scheme_end + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    return scheme + "://" + std::string(authority);
}

bool is_app_origin(std::string_view url, std::string_view app_origin) {
    return url_origin(url) == app_origin;
}

NavigationVerdict navigation_verdict(const PermissionGrant& grant, std::string_view url, bool new_window,
                                     std::string_view app_origin) {
    // Tested before the grant, so the app's own addresses never reach the opener.
    if (is_app_origin(url, app_origin)) return new_window ? NavigationVerdict::Drop : NavigationVerdict::Load;
    if (opener_may_open(grant, url)) return NavigationVerdict::OpenExternally;
    return NavigationVerdict::Drop;
}

}  // namespace velmarinx
