/*
 * Runs the update check against a local HTTPS server that holds one canned document per case, then
 * compares the reply's JSON text or the error. A case's label picks its path on that server, so
 * the label, the route table and the expected answer have to change together. The parameterised
 * test builds a new command context per case, while the server is shared. A last plain test calls
 * the document reader directly, with no network.
 */
#include <gtest/gtest.h>

#include "commands/desktop/app_update.hpp"
#include "platform/os_layer.hpp"
#include "testing/command_call.hpp"
#include "testing/fixture_server.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using testing::call_body;
using testing::closed_port;
using testing::FixtureServer;

const Json kJsonHeader = {{"Content-Type", "application/json"}};

// The body is sent as given, so a case can serve valid JSON of the wrong shape, such as an array.
Json document_route(const std::string& body) {
    return {{"status", 200}, {"headers", kJsonHeader}, {"body", body}};
}

// Each case's maker site is /LABEL on the test server, so its document is /LABEL/version.json.
FixtureServer& update_fixture() {
    // Built on the first call and kept until the process ends. The label not_found has no entry
    // here, which is what gives it a 404.
    static FixtureServer instance({
        {"/same/version.json",
         document_route(R"({"version":"0.4.5","download_url":"https://dl.test/x","release_notes":"fixes"})")},
        {"/newer/version.json",
         document_route(
             R"({"version":"0.5.0","download_url":"https://dl.test/y","release_notes":"new","extra":1})")},
        {"/older/version.json", document_route(R"({"version":"0.4.4"})")},
        {"/written_differently/version.json", document_route(R"({"version":"v0.4.5"})")},
        {"/no_version/version.json", document_route(R"({"release_notes":"only notes"})")},
        {"/number_fields/version.json",
         document_route(R"({"version":45,"download_url":false,"release_notes":["a"]})")},
        {"/empty_download_url/version.json", document_route(R"({"version":"0.4.6","download_url":""})")},
        {"/array/version.json", document_route(R"(["0.5.0"])")},
        {"/html/version.json",
         {{"status", 200}, {"headers", {{"Content-Type", "text/html"}}}, {"body", "<html>hello</html>"}}},
        {"/server_error/version.json", {{"status", 500}, {"body", "oops"}}},
        {"/body_stalls/version.json",
         {{"status", 200}, {"stall", "body"}, {"body", R"({"version":"9.9.9"})"}}},
        {"/head_stalls/version.json", {{"stall", "head"}}},
    });
    return instance;
}

// A filled answer selects the success path in the test; with an empty one, whichever error fields
// are filled get checked.
struct AppUpdateCase {
    std::string label;
    // 1: the real 10-second limit. A stalling head gets less; a stalling body gets enough for
    // a loaded machine to send the head first.
    double scale;
    // Either the answer (with SITE standing for the case's maker site) or the error:
    std::string answer;
    std::string error;         // exact
    std::string error_prefix;  // the error begins with this and goes on
};

class CheckAppUpdate : public ::testing::TestWithParam<AppUpdateCase> {};

TEST_P(CheckAppUpdate, ReadsTheVersionDocument) {
    const auto& c = GetParam();
    CommandContext context;
    context.app.version = "0.4.5";
    context.http = make_system_http_client_factory(update_fixture().ca_file());
    // Multiplies the real limit: 0.5 leaves 5 seconds for the stalling body and 0.05 half a second
    // for the stalling head.
    context.limits.scale = c.scale;
    context.endpoints.maker_site = update_fixture().https_url("/" + c.label);
    context.endpoints.version_document = context.endpoints.maker_site + "/version.json";
    if (c.label == "closed_port")
        context.endpoints.version_document =
            "https://127.0.0.1:" + std::to_string(closed_port()) + "/version.json";

    Outcome outcome = call_body(check_app_update, context);
    if (!c.answer.empty()) {
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        std::string expected = c.answer;
        // The server's address isn't known when the table is written, so SITE is swapped for it
        // here. Answers without SITE stay as they are.
        if (auto at = expected.find("SITE"); at != std::string::npos)
            expected.replace(at, 4, context.endpoints.maker_site);
        // Text is compared, so field order counts and unknown fields must be dropped: the extra
        // field sent by newer may not show up.
        EXPECT_EQ(outcome.value().dump(), expected);
        return;
    }
    ASSERT_FALSE(outcome.ok()) << outcome.value().dump();
    if (!c.error.empty()) {
        EXPECT_EQ(outcome.error(), c.error);
    }
    if (!c.error_prefix.empty()) {
        // With position 0, rfind can match at the very start alone, so this tests for a prefix.
        // The size check then demands a cause after it.
        EXPECT_EQ(outcome.error().rfind(c.error_prefix, 0), 0u) << outcome.error();
        EXPECT_GT(outcome.error().size(), c.error_prefix.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CheckAppUpdate,
    ::testing::Values(
        AppUpdateCase{"same", 1,
                      R"({"has_update":false,"current_version":"0.4.5","latest_version":"0.4.5",)"
                      R"("download_url":"https://dl.test/x","release_notes":"fixes"})",
                      "", ""},
        AppUpdateCase{"newer", 1,
                      R"({"has_update":true,"current_version":"0.4.5","latest_version":"0.5.0",)"
                      R"("download_url":"https://dl.test/y","release_notes":"new"})",
                      "", ""},
        AppUpdateCase{"older", 1,
                      R"({"has_update":true,"current_version":"0.4.5","latest_version":"0.4.4",)"
                      R"("download_url":"SITE","release_notes":""})",
                      "", ""},
        AppUpdateCase{"written_differently", 1,
                      R"({"has_update":true,"current_version":"0.4.5","latest_version":"v0.4.5",)"
                      R"("download_url":"SITE","release_notes":""})",
                      "", ""},
        AppUpdateCase{"no_version", 1,
                      R"({"has_update":false,"current_version":"0.4.5","latest_version":"",)"
                      R"("download_url":"SITE","release_notes":"only notes"})",
                      "", ""},
        AppUpdateCase{"number_fields", 1,
                      R"({"has_update":false,"current_version":"0.4.5","latest_version":"",)"
                      R"("download_url":"SITE","release_notes":""})",
                      "", ""},
        AppUpdateCase{"empty_download_url", 1,
                      R"({"has_update":true,"current_version":"0.4.5","latest_version":"0.4.6",)"
                      R"("download_url":"","release_notes":""})",
                      "", ""},
        AppUpdateCase{"array", 1,
                      R"({"has_update":false,"current_version":"0.4.5","latest_version":"",)"
                      R"("download_url":"SITE","release_notes":""})",
                      "", ""},
        AppUpdateCase{"not_found", 1, "", "Version check failed with status: 404 Not Found", ""},
        AppUpdateCase{"server_error", 1, "", "Version check failed with status: 500 Internal Server Error",
                      ""},
        AppUpdateCase{"html", 1, "", "", "Failed to parse version JSON: "},
        AppUpdateCase{"body_stalls", 0.5, "", "", "Failed to parse version JSON: "},
        AppUpdateCase{"head_stalls", 0.05, "", "", "Failed to fetch version info: "},
        AppUpdateCase{"closed_port", 1, "", "", "Failed to fetch version info: "}),
    testing::ParamLabel());

TEST(CheckAppUpdateDocument, AnEmptyRunningVersionStillComparesAsText) {
    // An empty running version gets no special treatment: it differs from 1.0.0, so an update is
    // reported. The third argument supplies the download address when the document has none.
    AppUpdateInfo info =
        update_info_from_document(Json::parse(R"({"version":"1.0.0"})"), "", "https://site.test");
    EXPECT_TRUE(info.has_update);
    EXPECT_EQ(info.download_url, "https://site.test");
}

}  // namespace
}  // namespace velmarinx
