/*
 * Checks the text layer between the page and the program: reading a call message into a name,
 * arguments and key, refusing messages that are too large or too deep, wrapping answers and events
 * as JSON, and judging where a navigation may go. parse_bridge_call returns a variant, a
 * BridgeCall on success or a std::string holding the refusal, so the tests look at the held
 * alternative first and at its content second. Most checks are tables of cases run through one
 * parameterised body. The limit cases are built from the limit constants themselves, so they
 * follow a change of either constant.
 */
#include <gtest/gtest.h>

#include <optional>

#include "framework/bridge_message.hpp"
#include "framework/navigation.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct ParseCase {
    // GoogleTest wants case names of letters, digits and underscores, unique within a suite; the
    // labels in these tables keep to that.
    std::string label;
    std::string message;
    std::string name;  // empty when the message is refused
    // Compared only when a name is expected. Arguments that are absent or null both come out as an
    // empty object, while another JSON type, such as the array [1], is handed on as it is.
    Json args;
};

class ParseBridgeCall : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseBridgeCall, ReadsNameAndArguments) {
    auto parsed = parse_bridge_call(GetParam().message);
    // An empty name stands for a refusal, which works because a message with an empty cmd is
    // itself refused and so can never be an expected success.
    if (GetParam().name.empty()) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parsed));
        return;
    }
    // ASSERT rather than EXPECT: std::get on the wrong alternative would throw, so the test has to
    // stop here.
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

// A key that is not a string does not refuse the message. The call still parses and its key reads
// as empty, the same as when none was sent.
TEST(ParseBridgeCallKey, IsTheTextSentOrNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"cmd":"x","args":{},"key":"0f1e"})", "0f1e"},
        {R"({"cmd":"x","args":{}})", ""},
        {R"({"cmd":"x","key":["0f1e"]})", ""},
        {R"({"cmd":"x","key":15})", ""},
        {R"({"cmd":"x","key":null})", ""},
    };
    for (const auto& [message, key] : cases) {
        auto parsed = parse_bridge_call(message);
        // The message is printed on failure because the loop gives the cases no names of their
        // own. A failed ASSERT also leaves the test, so later messages are then not tried.
        ASSERT_TRUE(std::holds_alternative<BridgeCall>(parsed)) << message;
        EXPECT_EQ(std::get<BridgeCall>(parsed).key, key) << message;
    }
}

// Depth 3 gives [[[]]]. Depth 0 gives empty text, which is not a JSON value, so callers that want
// a parsable message need at least 1.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A call whose arguments hold `inner`, so the whole message nests one level deeper than it.
std::string call_with_args(const std::string& inner) {
    return R"({"cmd":"plugin:event|emit","args":)" + inner + "}";
}

// The message is built when its case runs: two of them are 8 MiB, and a table of built messages
// would be copied at every start of the test program, whichever tests it runs.
struct LimitCase {
    std::string label;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    std::string (*message)();
    // The view owns no text, so whatever it refers to has to outlive the table.
    std::optional<std::string_view> refusal;  // none: the message parses
};

class BridgeMessageLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BridgeMessageLimits, RefusesBeforeParsing) {
    // The trailing call is what builds the message.
    auto parsed = parse_bridge_call(GetParam().message());
    if (!GetParam().refusal) {
        EXPECT_TRUE(std::holds_alternative<BridgeCall>(parsed));
        return;
    }
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), *GetParam().refusal);
}

// A call whose one string argument makes it `size` bytes long.
std::string call_of_size(std::size_t size) {
    // The wrapper with an empty string is 37 bytes, so a size of 40 leaves room for three x
    // characters. A size under 37 would wrap round in the unsigned subtraction and ask for a huge
    // string.
    return call_with_args("\"" + std::string(size - call_with_args("\"\"").size(), 'x') + "\"");
}

// The outer object counts as one level, so arrays nested to the limit minus one land exactly on
// the limit and pass, and one more is refused. The unclosed case expects the depth refusal rather
// than a syntax error, which shows that depth is judged before the parser runs. Brackets inside a
// string add no depth.
INSTANTIATE_TEST_SUITE_P(
    Messages, BridgeMessageLimits,
    ::testing::Values(
        LimitCase{"at_the_depth_limit",
                  [] { return call_with_args(nested_arrays(kMaxBridgeMessageDepth - 1)); }, std::nullopt},
        LimitCase{"one_past_the_depth_limit",
                  [] { return call_with_args(nested_arrays(kMaxBridgeMessageDepth)); },
                  kBridgeMessageTooDeep},
        // Deep enough to overflow the main thread's stack in a recursive dump.
        LimitCase{"nested_100000_deep", [] { return call_with_args(nested_arrays(100000)); },
                  kBridgeMessageTooDeep},
        LimitCase{"deep_and_unclosed", [] { return call_with_args(std::string(100000, '{')); },
                  kBridgeMessageTooDeep},
        LimitCase{"brackets_in_a_string",
                  [] { return call_with_args("\"" + std::string(100000, '[') + "\""); }, std::nullopt},
        LimitCase{"at_the_size_limit", [] { return call_of_size(kMaxBridgeMessageBytes); }, std::nullopt},
        LimitCase{"one_byte_past_the_size_limit", [] { return call_of_size(kMaxBridgeMessageBytes + 1); },
                  kBridgeMessageTooLarge}),
    testing::ParamLabel());

struct DepthCase {
    std::string label;
    std::string text;
    std::size_t limit;
    // True when the text nests strictly deeper than the limit; a depth equal to it gives false.
    bool deeper;
};

class JsonNestingDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonNestingDepth, CountsBracketsOutsideStrings) {
    EXPECT_EQ(json_nests_deeper_than(GetParam().text, GetParam().limit), GetParam().deeper);
}

// Depth is the largest number of brackets open at once, whatever their kind. In the siblings case
// the deepest path is array, object, array, so 3 is not deeper than 3. In the mixed case four are
// open around the 1, so it is. Leading closers must not take the count below zero, or four of them
// would hide the three arrays that follow.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonNestingDepth,
    ::testing::Values(DepthCase{"empty", "", 0, false}, DepthCase{"scalar", "42", 0, false},
                      DepthCase{"one_object_at_zero", "{}", 0, true},
                      DepthCase{"one_object_at_one", "{}", 1, false},
                      DepthCase{"siblings_do_not_add_up", R"([[1],[2],{"a":[3]}])", 3, false},
                      DepthCase{"mixed_kinds_add_up", R"({"a":[{"b":[1]}]})", 3, true},
                      DepthCase{"brackets_in_strings", R"(["[[[{{{", "]]]}}}", "{[{["])", 1, false},
                      // An escaped quote does not end the string, so the brackets after it are text.
                      DepthCase{"escaped_quote", R"(["\"[[[["])", 1, false},
                      // An escaped backslash does, and the brackets after the string count again.
                      DepthCase{"escaped_backslash", R"(["\\",[[[]]]])", 3, true},
                      DepthCase{"escapes_of_other_kinds", R"(["\u005b\n\t\/", ["\\\""]])", 2, false},
                      // Stray closers are the parser's to refuse; they cannot buy depth for what follows.
                      DepthCase{"stray_closers", "]]]]" + nested_arrays(3), 2, true},
                      DepthCase{"unterminated_string", R"(["[[[[)", 1, false}),
    testing::ParamLabel());

TEST(BridgeEnvelopes, ValueAndErrorAreJson) {
    // The value is already JSON text and is placed in the envelope unquoted, whereas an error is
    // plain text that has to be escaped.
    EXPECT_EQ(value_envelope(R"({"a":1})"), R"({"value":{"a":1}})");
    EXPECT_EQ(value_envelope("null"), R"({"value":null})");
    // Parsing the envelope back checks the text that survives, without fixing how the escapes are
    // spelled.
    Json error = Json::parse(error_envelope("Failed: \"quoted\"\n</script>"));
    EXPECT_EQ(error["error"], "Failed: \"quoted\"\n</script>");
    // Invalid UTF-8 in an error text cannot break the envelope.
    EXPECT_FALSE(Json::parse(error_envelope("bad \xFF byte"), nullptr, false).is_discarded());
}

TEST(BridgeEnvelopes, EventMessageCarriesThePayloadAsData) {
    // The payload goes in as JSON text and must come back as a nested object. Its quote and
    // bracket would end a script string if they were pasted into one, so they have to arrive as
    // plain characters.
    Json message = Json::parse(event_message("node-install-log", 3, R"({"line":"');alert(1);//"})"));
    EXPECT_EQ(message["event"], "node-install-log");
    EXPECT_EQ(message["id"], 3);
    EXPECT_EQ(message["payload"]["line"], "');alert(1);//");
}

struct NavigationCase {
    std::string label;
    std::string url;
    // True when the address was asked for in a new window. The app's own root is then dropped
    // instead of loaded, while an https address still opens externally.
    bool new_window;
    NavigationVerdict verdict;
};

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, StaysOnTheAppOrigin) {
    // Built once and shared by the cases, which only read it.
    static const PermissionGrant grant = default_permission_grant();
    EXPECT_EQ(navigation_verdict(grant, GetParam().url, GetParam().new_window, kWebKitOrigins.app_origin),
              GetParam().verdict);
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
