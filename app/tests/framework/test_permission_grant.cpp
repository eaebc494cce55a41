#include <gtest/gtest.h>

#include "framework/permission_grant.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

const CallOrigin kMainWindow{"main", "main", true};
const CallOrigin kRemotePage{"main", "main", false};
const CallOrigin kOtherWindow{"settings", "settings", true};

struct AdmitCase {
    std::string label;
    std::string name;
    CallOrigin origin;
    Admission expected;
};

class AdmitCommand : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(AdmitCommand, FollowsTheGrant) {
    static const PermissionGrant grant = default_permission_grant();
    EXPECT_EQ(admit_command(grant, GetParam().name, GetParam().origin), GetParam().expected);
}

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
        AdmitCase{"destroy", "plugin:window|destroy", kMainWindow, Admission::Admitted},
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

// The framework's default sets hold 90; the window's destroy is the application's own addition.
TEST(PermissionGrant, NinetyOneCommandsEachOnceForWindowMain) {
    PermissionGrant grant = default_permission_grant();
    EXPECT_EQ(grant.allowed.size(), 91u);
    std::set<std::string> names;
    for (const auto& [name, entry] : grant.allowed) {
        names.insert(name);
        EXPECT_TRUE(entry.local_only) << name;
        EXPECT_EQ(entry.window_patterns, std::vector<std::string>{"main"}) << name;
        EXPECT_TRUE(entry.webview_patterns.empty()) << name;
    }
    EXPECT_EQ(names.size(), 91u);
    EXPECT_EQ(command_refused("plugin:window|close"), "Command plugin:window|close not allowed");
}

struct ScopeCase {
    std::string label;
    std::string url;
    bool opens;
};

class OpenerScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(OpenerScope, OpensOnlyTheFourSchemes) {
    static const PermissionGrant grant = default_permission_grant();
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

class GlobMatch : public ::testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatch, StarIsAnyRun) {
    EXPECT_EQ(glob_match(GetParam().pattern, GetParam().text), GetParam().matches);
}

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
