#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmarinx {

// Who made a call: the window and web view labels, and whether the page was one of the app
// origin's own.
struct CallOrigin {
    std::string window_label;
    std::string webview_label;
    bool app_origin = false;
};

// One allowed framework command as the grant gives it.
struct GrantEntry {
    bool local_only = true;                    // app origin pages only
    std::vector<std::string> window_patterns;  // globs over the window label
    std::vector<std::string> webview_patterns;
};

// The resolved permissions of the one window over the framework's own commands ("plugin:...").
// The program's own commands are not governed by it: the dispatcher alone decides whether they
// exist.
struct PermissionGrant {
    std::vector<std::pair<std::string, GrantEntry>> allowed;  // full command name -> entry
    std::vector<std::string> opener_allow;                    // URL patterns, "*" any run
    std::vector<std::string> opener_deny;
};

enum class Admission { Application, Admitted, Refused };

// The grant of window `main`: the framework's default core sets and the opener's default set,
// nothing more. The window's queries are in it, none of its changes but the maximize toggle.
PermissionGrant default_permission_grant();

// Whether a call of `name` from `origin` may run; names without "plugin:" are the application's.
Admission admit_command(const PermissionGrant& grant, std::string_view name, const CallOrigin& origin);

// The text a refused call is rejected with.
std::string command_refused(std::string_view name);

// Whether the opener may hand this address to the system.
bool opener_may_open(const PermissionGrant& grant, std::string_view url);

// Glob match where "*" stands for any run of characters (none included).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace velmarinx
