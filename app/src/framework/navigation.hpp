#pragma once

#include <string>
#include <string_view>

#include "framework/page_policy.hpp"
#include "framework/permission_grant.hpp"

namespace velmarinx {

// What the window does with a navigation or a new-window request: the window stays on the app
// origin; addresses the opener may open go to the system's handler; anything else is dropped.
// `app_origin` is this build's unless a test names another web view's.
enum class NavigationVerdict { Load, OpenExternally, Drop };

NavigationVerdict navigation_verdict(const PermissionGrant& grant, std::string_view url, bool new_window,
                                     std::string_view app_origin = kAppOrigin);

// "scheme://host[:port]" of a URL, lower-cased scheme; empty when it has none.
std::string url_origin(std::string_view url);

bool is_app_origin(std::string_view url, std::string_view app_origin = kAppOrigin);

}  // namespace velmarinx
