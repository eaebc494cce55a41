#include <gtest/gtest.h>

#include "framework/bridge_message.hpp"
#include "framework/navigation.hpp"
#include "support/param_label.hpp"

namespace velmarinx {
namespace {

struct ParseCase {
    std::string label;
    std::string message;
    std::string name;  // empty when the message is refused
    Json args;
};

class ParseBridgeCall : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseBridgeCall, ReadsNameAndArguments) {
    auto parsed = parse_bridge_call(GetParam().message);
    if (GetParam().name.empty()) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parsed));
        return;
    }
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(parsed));
    EXPECT_EQ(std::get<BridgeCall>(parsed).name, GetParam().name);
    EXPECT_EQ(std::get<BridgeCall>(parsed).args, GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ParseBridgeCall,
    ::testing::Values(
        ParseCase{"with_args", R"({"cmd":"install_node","args":{"mirror":"m","method":"direct"}})",
                  "install_node", Json{{"mirror", "m"}, {"method", "direct"}}},
        ParseCase{"without_args", R"({"cmd":"plugin:app|version"})", "plugin:app|version", Json::object()},
        ParseCase{"null_args", R"({"cmd":"x","args":null})", "x", Json::object()},
        ParseCase{"array_args_passed_on", R"({"cmd":"x","args":[1]})", "x", Json::array({1})},
        ParseCase{"not_json", "{cmd:", "", {}}, ParseCase{"not_an_object", R"(["x"])", "", {}},
        ParseCase{"name_not_text", R"({"cmd":5})", "", {}}, ParseCase{"empty_name", R"({"cmd":""})", "", {}}),
    testing::ParamLabel());

TEST(BridgeEnvelopes, ValueAndErrorAreJson) {
    EXPECT_EQ(value_envelope(R"({"a":1})"), R"({"value":{"a":1}})");
    EXPECT_EQ(value_envelope("null"), R"({"value":null})");
    Json error = Json::parse(error_envelope("Failed: \"quoted\"\n</script>"));
    EXPECT_EQ(error["error"], "Failed: \"quoted\"\n</script>");
    // Invalid UTF-8 in an error text cannot break the envelope.
    EXPECT_FALSE(Json::parse(error_envelope("bad \xFF byte"), nullptr, false).is_discarded());
}

TEST(BridgeEnvelopes, EventMessageCarriesThePayloadAsData) {
    Json message = Json::parse(event_message("node-install-log", 3, R"({"line":"');alert(1);//"})"));
    EXPECT_EQ(message["event"], "node-install-log");
    EXPECT_EQ(message["id"], 3);
    EXPECT_EQ(message["payload"]["line"], "');alert(1);//");
}

struct NavigationCase {
    std::string label;
    std::string url;
    bool new_window;
    NavigationVerdict verdict;
};

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, StaysOnTheAppOrigin) {
    static const PermissionGrant grant = default_permission_grant();
    EXPECT_EQ(navigation_verdict(grant, GetParam().url, GetParam().new_window), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, Navigation,
    ::testing::Values(
        NavigationCase{"app_root", "velmarinx://app/", false, NavigationVerdict::Load},
        NavigationCase{"app_route", "velmarinx://app/dashboard?x=1", false, NavigationVerdict::Load},
        NavigationCase{"app_new_window", "velmarinx://app/", true, NavigationVerdict::Drop},
        NavigationCase{"other_host_same_scheme", "velmarinx://ipc/", false, NavigationVerdict::Drop},
        NavigationCase{"userinfo_trick", "velmarinx://app@evil/", false, NavigationVerdict::Drop},
        NavigationCase{"https", "https://example.com/", false, NavigationVerdict::OpenExternally},
        NavigationCase{"https_new_window", "https://example.com/", true, NavigationVerdict::OpenExternally},
        NavigationCase{"mailto", "mailto:a@b.test", false, NavigationVerdict::OpenExternally},
        NavigationCase{"tel", "tel:123", true, NavigationVerdict::OpenExternally},
        NavigationCase{"dropped_file", "file:///home/user/setup.exe", false, NavigationVerdict::Drop},
        NavigationCase{"javascript", "javascript:alert(1)", false, NavigationVerdict::Drop},
        NavigationCase{"data", "data:text/html,x", false, NavigationVerdict::Drop},
        NavigationCase{"about_blank", "about:blank", false, NavigationVerdict::Drop}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
