/*
 * Checks the text formats and address rules that join a page in WebView2 to the program. A message
 * from the page is split into a number and a call, and its answer goes back as an envelope wrapped
 * under that same number; events go the other way, addressed by callback number. The remaining
 * tests follow an address through the origin check, the navigation verdict and the asset table to
 * its response headers, and then look at the script put into the page. Expected addresses are
 * written out as literals, so a change of the app origin has to be made in them too.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/build_constants.hpp"
#include "framework/asset_serving.hpp"
#include "framework/embedded_assets.hpp"
#include "framework/navigation.hpp"
#include "framework/page_policy.hpp"
#include "framework/page_scripts.hpp"
#include "framework/webview2_wire.hpp"
#include "support/json.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// The origin has no slash at its end: the request filter adds its own, and the page script
// compares this text with window.location.origin, which has none.
constexpr std::string_view kOrigin = kWebView2Origins.app_origin;

// When answered is false, number and problem are not looked at. An empty problem selects the
// branch that expects the name and key of kCall, so a row for a good call has to be built from
// kCall.
struct NumberedCase {
    std::string label;
    std::string message;
    bool answered;         // it names a call number to answer
    std::uint64_t number;  // that number
    std::string problem;   // the error the call is answered with; empty for a good call
};

class NumberedCalls : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedCalls, AreAnsweredUnderTheirNumber) {
    const NumberedCase& c = GetParam();
    auto parsed = parse_numbered_call(c.message);
    // Compared before the early return, so a message that is wrongly refused fails here instead of
    // passing unnoticed.
    ASSERT_EQ(parsed.has_value(), c.answered);
    if (!parsed) return;
    EXPECT_EQ(parsed->number, c.number);
    if (c.problem.empty()) {
        // Asserted rather than expected, because std::get throws when the variant holds the other
        // alternative.
        ASSERT_TRUE(std::holds_alternative<BridgeCall>(parsed->call));
        EXPECT_EQ(std::get<BridgeCall>(parsed->call).name, "plugin:app|version");
        EXPECT_EQ(std::get<BridgeCall>(parsed->call).key, "k");
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed->call));
        EXPECT_EQ(std::get<std::string>(parsed->call), c.problem);
    }
}

// The text has colons of its own, so in "7:" + kCall only the first colon may end the number; the
// rest belongs to the call.
const std::string kCall = R"({"cmd":"plugin:app|version","args":{},"key":"k"})";

// A readable number is enough to earn an answer: a broken or empty call behind it still yields an
// error for that number. Fifteen digits are the limit, so 999999999999999 is read and
// 1000000000000000 is refused; numbers of that length stay below 2^53, which a page script holds
// exactly. The hundred nested brackets are well-formed JSON, so that row is refused for its depth
// and not as malformed.
INSTANTIATE_TEST_SUITE_P(
    Messages, NumberedCalls,
    ::testing::Values(NumberedCase{"first_call", "1:" + kCall, true, 1, ""},
                      NumberedCase{"largest_number", "999999999999999:" + kCall, true, 999999999999999, ""},
                      NumberedCase{"colon_inside_the_call", "7:" + kCall, true, 7, ""},
                      NumberedCase{"malformed_call", "3:{nope", true, 3, "malformed command message"},
                      NumberedCase{"empty_call", "4:", true, 4, "malformed command message"},
                      NumberedCase{"call_without_name", R"(5:{"args":{}})", true, 5,
                                   "command message without a command name"},
                      NumberedCase{"too_deep", "6:" + std::string(100, '[') + std::string(100, ']'), true, 6,
                                   std::string(kBridgeMessageTooDeep)},
                      // Without a number there is no one to answer.
                      NumberedCase{"no_number", kCall, false, 0, ""},
                      NumberedCase{"empty_number", ":" + kCall, false, 0, ""},
                      NumberedCase{"sixteen_digits", "1000000000000000:" + kCall, false, 0, ""},
                      NumberedCase{"sign", "-1:" + kCall, false, 0, ""},
                      NumberedCase{"space", " 1:" + kCall, false, 0, ""},
                      NumberedCase{"empty", "", false, 0, ""}),
    testing::ParamLabel());

TEST(WebView2Wire, RepliesNameTheCallAndKeepTheEnvelope) {
    // Both sides are compared as parsed JSON, so spacing in the message does not matter. The
    // envelope's member ends up beside the number, not nested under it.
    Json value = Json::parse(reply_message(12, value_envelope(R"({"a":[1,2]})")));
    EXPECT_EQ(value, Json::parse(R"({"reply":12,"value":{"a":[1,2]}})"));
    Json error = Json::parse(reply_message(3, error_envelope("Command x not found")));
    EXPECT_EQ(error, Json::parse(R"({"reply":3,"error":"Command x not found"})"));
    // A null value stays a member, so the page resolves with null rather than rejecting.
    Json null = Json::parse(reply_message(4, value_envelope("null")));
    // This check tells a member that holds null from a member that was left out.
    EXPECT_TRUE(null.contains("value"));
    EXPECT_TRUE(null["value"].is_null());
}

TEST(WebView2Wire, EventsNameTheirCallbackAndCarryTheEventMessage) {
    // 9 addresses the page's callback and 2 is the id inside the event. The payload is handed over
    // as JSON text and must be placed as it is: quoting it again would leave the outer quotes in
    // the parsed string.
    Json message = Json::parse(callback_message(9, event_message("node-install-log", 2, R"("line \"x\"")")));
    EXPECT_EQ(message["callback"], 9);
    EXPECT_EQ(message["message"]["event"], "node-install-log");
    EXPECT_EQ(message["message"]["id"], 2);
    EXPECT_EQ(message["message"]["payload"], "line \"x\"");
    // The page receives replies and events alike as messages, and the member that is present tells
    // them apart.
    EXPECT_FALSE(message.contains("reply"));
}

TEST(WebView2Wire, TheRequestFilterCoversTheAppOriginOnly) {
    // The slash before the star closes the host, so neither a longer host nor a port fits the
    // pattern.
    EXPECT_EQ(app_request_filter(kOrigin), "http://velmarinx.localhost/*");
}

struct OriginCase {
    std::string label;
    std::string url;
    bool app;
};

class WebView2Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(WebView2Origin, IsTheAppsOnlyForItsOwnHost) {
    EXPECT_EQ(is_app_origin(GetParam().url, kOrigin), GetParam().app);
}

// The port, longer_host and userinfo rows all begin with the complete origin text, so a plain
// prefix comparison would accept them. What follows the origin has to be the end or a path. In the
// userinfo row the text before the @ is a user name, and the host is what comes after it.
INSTANTIATE_TEST_SUITE_P(
    Sources, WebView2Origin,
    ::testing::Values(OriginCase{"root", "http://velmarinx.localhost/", true},
                      OriginCase{"route", "http://velmarinx.localhost/dashboard?x=1#y", true},
                      OriginCase{"no_path", "http://velmarinx.localhost", true},
                      OriginCase{"https", "https://velmarinx.localhost/", false},
                      OriginCase{"port", "http://velmarinx.localhost:8080/", false},
                      OriginCase{"longer_host", "http://velmarinx.localhost.example.com/", false},
                      OriginCase{"sub_host", "http://evil.velmarinx.localhost/", false},
                      OriginCase{"userinfo", "http://velmarinx.localhost@evil.test/", false},
                      OriginCase{"channel_host", "http://ipc.localhost/", false},
                      OriginCase{"webkit_origin", "velmarinx://app/", false},
                      OriginCase{"about_blank", "about:blank", false}),
    testing::ParamLabel());

TEST(WebView2Navigation, StaysOnTheAppOriginAndSendsLinksOut) {
    const PermissionGrant grant = default_permission_grant();
    EXPECT_EQ(navigation_verdict(grant, "http://velmarinx.localhost/dashboard", false, kOrigin),
              NavigationVerdict::Load);
    // Still an address of the app, but with the third argument true the verdict turns from Load to
    // Drop.
    EXPECT_EQ(navigation_verdict(grant, "http://velmarinx.localhost/", true, kOrigin),
              NavigationVerdict::Drop);
    // Another http host is the user's own web page, which the system's browser opens.
    EXPECT_EQ(navigation_verdict(grant, "http://velmarinx.localhost.evil.test/", false, kOrigin),
              NavigationVerdict::OpenExternally);
    // A file address is not passed to the system either, since opening it there could start the
    // program it names.
    EXPECT_EQ(navigation_verdict(grant, "file:///C:/Windows/notepad.exe", false, kOrigin),
              NavigationVerdict::Drop);
}

TEST(WebView2Policy, ListsTheChannelOverHttpAndHttps) {
    // The policy is compared as one string, so the order of directives and sources counts. The
    // site given as first argument is added to images and connections but not to scripts, and the
    // channel sources go to connect-src alone.
    EXPECT_EQ(page_security_policy("https://maker.test", kWebView2Origins.channel_sources),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
              "https://maker.test; connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost "
              "https://maker.test");
}

// A request of the web view, from its address to the response it gets: the embedded front end
// as this build carries it.
TEST(WebView2Requests, AnAppAddressGetsItsFileAndThePageItsPolicy) {
    const AssetTable table = embedded_asset_table();
    const std::string policy = page_security_policy(kMakerSite, kWebView2Origins.channel_sources);
    // The root, the file's own name and a route with no file behind it all lead to the same page,
    // and the query plays no part in the lookup.
    for (std::string url : {"http://velmarinx.localhost/", "http://velmarinx.localhost/index.html",
                            "http://velmarinx.localhost/dashboard?from=reload"}) {
        auto page = serve_asset(table, url_path(url), policy);
        ASSERT_TRUE(page.has_value()) << url;
        EXPECT_EQ(page->key, "/index.html");
        const std::string headers = response_headers(*page);
        // The policy passed in allows scripts from 'self' only; the hash after it is added on the
        // way to the headers of the page.
        EXPECT_TRUE(
            headers.starts_with("Content-Type: text/html\r\nContent-Security-Policy: default-src 'self'; "
                                "script-src 'self' 'sha256-"))
            << headers;
        // The search begins behind the first line break. Finding no second one shows that the last
        // header has no break after it.
        EXPECT_EQ(headers.find('\n', headers.find('\n') + 1), std::string::npos) << "two header lines";
    }
    for (const EmbeddedFile& file : table.entries()) {
        if (!file.key.ends_with(".js") && !file.key.ends_with(".css")) continue;
        auto served = serve_asset(
            table, url_path("http://velmarinx.localhost" + std::string(file.key) + "?v=1"), policy);
        ASSERT_TRUE(served.has_value()) << file.key;
        EXPECT_EQ(served->key, file.key);
        // Equality of the whole text also shows that scripts and styles are served without a
        // policy header.
        EXPECT_EQ(response_headers(*served),
                  "Content-Type: " + std::string(file.key.ends_with(".js") ? "text/javascript" : "text/css"));
    }
}

TEST(WebView2PageScript, RunsOnlyInTheAppOriginsTopFrameAndHoldsTheSecretOnce) {
    const std::string secret(64, 'a');
    const std::string script = webview2_page_script(secret, kOrigin);
    EXPECT_TRUE(
        script.starts_with("if (window === window.top && window.location.origin === "
                           "\"http://velmarinx.localhost\" && window.chrome && window.chrome.webview) {"))
        << script.substr(0, 200);
    // Equal first and last positions mean one occurrence at most. They are equal for none as well,
    // so the next check has to prove that the secret is there.
    EXPECT_EQ(script.find(secret), script.rfind(secret));
    EXPECT_NE(script.find(")(\"" + secret + "\", "), std::string::npos);
    EXPECT_NE(script.find("plugin:opener|open_url"), std::string::npos);
    // The origin and the secret stay string literals whatever they hold.
    const std::string odd = webview2_page_script("\");alert(1);//", "\"x");
    // The quote inside the origin comes out as \" and the literal runs on to its real end. The
    // secret is checked in the same way below: its leading quote must not close the argument
    // early.
    EXPECT_NE(odd.find(R"(=== "\"x" &&)"), std::string::npos);
    EXPECT_NE(odd.find(R"(("\");alert(1);//", )"), std::string::npos);
}

}  // namespace
}  // namespace velmarinx
