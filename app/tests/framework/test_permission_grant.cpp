/*
 * Pins down which commands a page may call and which addresses may leave the program.
 * admit_command sorts a call by its name and origin into admitted, refused or left to the
 * application, opener_may_open judges an address, and glob_match handles patterns with a star. The
 * default grant feeds the first two, and its full content is compared with a list written out
 * here, so widening or narrowing it has to be done in both places.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/permission_grant.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// The last field tells whether the page is the program's own. The three origins differ from one
// another in just the page or the window, so a refusal can be traced to one cause.
const CallOrigin kMainWindow{"main", "main", true};
const CallOrigin kRemotePage{"main", "main", false};
const CallOrigin kOtherWindow{"settings", "settings", true};

struct AdmitCase {
    std::string label;
    std::string name;
    CallOrigin origin;
    // Application means that the grant does not decide the call and leaves the name to the
    // program's own dispatch.
    Admission expected;
};

class AdmitCommand : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(AdmitCommand, FollowsTheGrant) {
    // Built on first use and then shared by the cases, which only read it.
    static const PermissionGrant grant = default_permission_grant();
    EXPECT_EQ(admit_command(grant, GetParam().name, GetParam().origin), GetParam().expected);
}

// The prefix plugin: is matched with its exact case and decides whether the grant applies at all.
// So plugin:App|version is looked up and refused, while Plugin:app|version lacks the prefix and
// counts as an application name. Names without the prefix give Application even from a remote page
// and even when no such command exists, so this result must not be read as permission to run.
INSTANTIATE_TEST_SUITE_P(
    Calls, AdmitCommand,
    ::testing::Values(
        AdmitCase{"version", "plugin:app|version", kMainWindow, Admission::Admitted},
        AdmitCase{"listen", "plugin:event|listen", kMainWindow, Admission::Admitted},
        AdmitCase{"unlisten", "plugin:event|unlisten", kMainWindow, Admission::Admitted},
        AdmitCase{"open_url", "plugin:opener|open_url", kMainWindow, Admission::Admitted},
        AdmitCase{"window_title", "plugin:window|title", kMainWindow, Admission::Admitted},
        AdmitCase{"is_maximized", "plugin:window|is_maximized", kMainWindow, Admission::Admitted},
        AdmitCase{"toggle_maximize", "plugin:window|internal_toggle_maximize", kMainWindow,
                  Admission::Admitted},
        AdmitCase{"set_title", "plugin:window|set_title", kMainWindow, Admission::Refused},
        AdmitCase{"close", "plugin:window|close", kMainWindow, Admission::Refused},
        AdmitCase{"destroy", "plugin:window|destroy", kMainWindow, Admission::Refused},
        AdmitCase{"hide", "plugin:window|hide", kMainWindow, Admission::Refused},
        AdmitCase{"create", "plugin:window|create", kMainWindow, Admission::Refused},
        AdmitCase{"create_webview_window", "plugin:webview|create_webview_window", kMainWindow,
                  Admission::Refused},
        AdmitCase{"print", "plugin:webview|print", kMainWindow, Admission::Refused},
        AdmitCase{"toggle_devtools", "plugin:webview|internal_toggle_devtools", kMainWindow,
                  Admission::Admitted},
        AdmitCase{"open_path", "plugin:opener|open_path", kMainWindow, Admission::Refused},
        AdmitCase{"reveal_item", "plugin:opener|reveal_item_in_dir", kMainWindow, Admission::Admitted},
        AdmitCase{"emit", "plugin:event|emit", kMainWindow, Admission::Admitted},
        AdmitCase{"emit_to", "plugin:event|emit_to", kMainWindow, Admission::Admitted},
        AdmitCase{"unknown_plugin", "plugin:shell|execute", kMainWindow, Admission::Refused},
        AdmitCase{"name_case_matters", "plugin:App|version", kMainWindow, Admission::Refused},
        AdmitCase{"remote_page", "plugin:app|version", kRemotePage, Admission::Refused},
        AdmitCase{"other_window", "plugin:app|version", kOtherWindow, Admission::Refused},
        AdmitCase{"own_command", "install_velmarin", kMainWindow, Admission::Application},
        AdmitCase{"own_command_from_remote", "check_environment", kRemotePage, Admission::Application},
        AdmitCase{"unknown_plain_name_is_dispatchs", "no_such_command", kMainWindow, Admission::Application},
        AdmitCase{"prefix_case_matters", "Plugin:app|version", kMainWindow, Admission::Application}),
    testing::ParamLabel());

// Exactly what the framework's default core sets and the opener's default set allow, by plugin,
// and nothing the program adds: the window may be queried, not changed (closing it included).
std::set<std::string> expected_grant() {
    // Grouped by plugin to be easy to compare; the groups hold 7, 4, 5, 22, 2, 8, 1, 11, 4 and 26
    // names, 90 together. A name added to the default grant has to be added here, and the count in
    // the test raised with it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> by_plugin = {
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
    std::set<std::string> names;
    // Builds the full form that calls use, so app and version become plugin:app|version.
    for (const auto& [plugin, commands] : by_plugin)
        for (const std::string& command : commands)
            names.insert("plugin:" + plugin + "|" + command);
    return names;
}

TEST(PermissionGrant, TheDefaultSetsNinetyCommandsEachOnceForWindowMain) {
    PermissionGrant grant = default_permission_grant();
    // A set would hide a repeated name, so the number of entries is checked apart from the names.
    // With 90 entries and 90 different expected names, each can occur only once.
    EXPECT_EQ(grant.allowed.size(), 90u);
    std::set<std::string> names;
    for (const auto& [name, entry] : grant.allowed) {
        names.insert(name);
        // This is what refuses the remote page in the cases above, although its window label is
        // main.
        EXPECT_TRUE(entry.local_only) << name;
        // One exact pattern without a star, so a window labelled settings matches nothing and is
        // refused.
        EXPECT_EQ(entry.window_patterns, std::vector<std::string>{"main"}) << name;
        // With no webview patterns, admission rests on the window label alone.
        EXPECT_TRUE(entry.webview_patterns.empty()) << name;
    }
    EXPECT_EQ(names, expected_grant());
    // The refusal text repeats the full command name, plugin prefix included.
    EXPECT_EQ(command_refused("plugin:window|close"), "Command plugin:window|close not allowed");
}

struct ScopeCase {
    std::string label;
    std::string url;
    // Whether the address may be handed to the system; the text itself is judged and nothing is
    // opened.
    bool opens;
};

class OpenerScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(OpenerScope, OpensOnlyTheFourSchemes) {
    static const PermissionGrant grant = default_permission_grant();
    // Takes the grant because the address patterns belong to it, not to the opener.
    EXPECT_EQ(opener_may_open(grant, GetParam().url), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenerScope,
    ::testing::Values(ScopeCase{"https", "https://example.com/path?q=1", true},
                      ScopeCase{"http_loopback_gateway", "http://127.0.0.1:18789/#token=abc", true},
                      ScopeCase{"mailto", "mailto:someone@example.com", true},
                      ScopeCase{"tel", "tel:+10000000000", true}, ScopeCase{"bare_https", "https://", true},
                      ScopeCase{"file", "file:///etc/passwd", false},
                      ScopeCase{"javascript", "javascript:alert(1)", false},
                      ScopeCase{"no_scheme", "example.com", false}, ScopeCase{"empty", "", false},
                      ScopeCase{"http_without_slashes", "http:example.com", false},
                      ScopeCase{"data", "data:text/html,<b>x</b>", false},
                      ScopeCase{"upper_case_scheme", "HTTPS://example.com", false},
                      ScopeCase{"leading_space", " https://example.com", false},
                      ScopeCase{"app_scheme", "velmarinx://app/", false}),
    testing::ParamLabel());

struct GlobCase {
    std::string label;
    std::string pattern;
    std::string text;
    bool matches;
};

// The pattern has to cover the whole text, not just a part of it, so main does not match mains.
class GlobMatch : public ::testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatch, StarIsAnyRun) {
    EXPECT_EQ(glob_match(GetParam().pattern, GetParam().text), GetParam().matches);
}

// A star may stand for nothing, as in a* against a. For *ab against aab the star first takes
// nothing, the b then meets the second a and fails, and the match succeeds only after going back
// and giving the star one a. In *x*y against axbxcy the stars can take a and bxc.
INSTANTIATE_TEST_SUITE_P(Patterns, GlobMatch,
                         ::testing::Values(GlobCase{"exact", "main", "main", true},
                                           GlobCase{"exact_differs", "main", "mains", false},
                                           GlobCase{"star_empty_run", "a*", "a", true},
                                           GlobCase{"star_in_middle", "a*c", "abbbc", true},
                                           GlobCase{"star_needs_backtrack", "*ab", "aab", true},
                                           GlobCase{"two_stars", "*x*y", "axbxcy", true},
                                           GlobCase{"no_match", "a*c", "abd", false}),
                         testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
