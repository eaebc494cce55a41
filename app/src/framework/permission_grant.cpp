/*
 * Decides whether a page's call of a framework command may run and whether an address may be
 * handed to the system, by comparing text with the lists in a PermissionGrant. The default grant
 * is flattened from a static table into full names such as "plugin:event|listen", which admission
 * compares whole, without wildcards. Labels and addresses instead go through one shared glob
 * matcher. A framework command that no entry admits is refused.
 */
#include "framework/permission_grant.hpp"

#include <algorithm>

namespace velmarinx {
namespace {

// The views refer to string literals, which live as long as the process; text built at run time
// would leave them dangling.
struct PluginCommands {
    std::string_view plugin;
    std::vector<std::string_view> commands;
};

// The commands the default sets of the granted permission sets allow, by plugin.
const std::vector<PluginCommands>& granted_commands() {
    static const std::vector<PluginCommands> kGranted{
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
          "framework_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"resources", {"close"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"available_monitors",
          "current_monitor",
          "cursor_position",
          "get_all_windows",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "theme",
          "title"}},
    };
    return kGranted;
}

// An empty list matches nothing, so the default entries, which have no web view patterns, admit by
// window label alone.
bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return glob_match(p, label); });
}

}  // namespace

PermissionGrant default_permission_grant() {
    PermissionGrant grant;
    for (const PluginCommands& group : granted_commands())
        for (std::string_view command : group.commands)
            grant.allowed.emplace_back("plugin:" + std::string(group.plugin) + "|" + std::string(command),
                                       GrantEntry{true, {"main"}, {}});
    // Matching is case-sensitive and covers the whole address, so each pattern needs its closing
    // "*" to accept more than the bare prefix.
    grant.opener_allow = {"mailto:*", "tel:*", "http://*", "https://*"};
    return grant;
}

Admission admit_command(const PermissionGrant& grant, std::string_view name, const CallOrigin& origin) {
    if (!name.starts_with("plugin:")) return Admission::Application;
    // An entry that fails on origin or labels doesn't end the search: a later entry of the same
    // name may still admit the call.
    for (const auto& [allowed_name, entry] : grant.allowed) {
        if (allowed_name != name) continue;
        if (entry.local_only && !origin.app_origin) continue;
        if (any_matches(entry.window_patterns, origin.window_label) ||
            any_matches(entry.webview_patterns, origin.webview_label))
            return Admission::Admitted;
    }
    return Admission::Refused;
}

std::string command_refused(std::string_view name) {
    return "Command " + std::string(name) + " not allowed";
}

bool opener_may_open(const PermissionGrant& grant, std::string_view url) {
    // A deny pattern wins over any allow pattern, and an address that fits neither list is
    // refused.
    return any_matches(grant.opener_allow, url) && !any_matches(grant.opener_deny, url);
}

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative match with one back-track point: the last "*" seen.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_text = 0;
    // For "*ab" against "aab", the star first takes nothing and "a" matches; "b" then meets the
    // second "a", so the star takes one character and "ab" matches the rest.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Let the last star take one more character and retry from there. Earlier stars need
            // no second try, because the last one can absorb whatever they would have.
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which can stand for nothing, may remain: "main*" fits
    // "main", "main*x" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace velmarinx
