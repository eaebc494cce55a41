#include <gtest/gtest.h>

#include <chrono>

#include "app/context.hpp"
#include "commands/config/config_commands.hpp"
#include "testing/busy_machine.hpp"
#include "testing/command_call.hpp"
#include "testing/fixture_server.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using testing::FixtureServer;

constexpr const char* kKey = "sk-test-0123456789";

// One chat server for the suite: starting it makes a CA.
class ApiConnection : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = new FixtureServer(Json::object(), 30, {"--chat-api"}); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    ApiConnection() {
        context.http = make_system_http_client_factory(server->ca_file());
        // 15 s would become 1.5 s, but a handshake on a busy machine is given the floor.
        context.limits = TimeLimits{0.1, testing::kBusyMachineFloor};
    }

    Outcome test(const std::string& base_url, const std::string& key = kKey,
                 const std::string& model = "glm-5") {
        seen_before = server->requests().size();
        return testing::call_body(test_api_connection, context,
                                  {{"baseUrl", base_url}, {"apiKey", key}, {"model", model}});
    }

    // The requests the server received during the last test() call.
    std::vector<Json> received() const {
        auto all = server->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(seen_before), all.end()};
    }

    static FixtureServer* server;
    CommandContext context;
    std::size_t seen_before = 0;
};

FixtureServer* ApiConnection::server = nullptr;

std::string header(const Json& request, const std::string& name) {
    for (const auto& [key, value] : request["headers"].items())
        if (key == name) return value;
    return "<none>";
}

TEST_F(ApiConnection, SendsTheExactRequestAndRepliesTheModelThatAnswered) {
    for (bool secure : {false, true}) {
        const std::string base = secure ? server->https_url("/chat/model") : server->http_url("/chat/model");
        Outcome outcome = test(base + "///");
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), "glm-5");
        auto requests = received();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["method"], "POST");
        EXPECT_EQ(requests[0]["path"], "/chat/model/chat/completions");
        EXPECT_EQ(
            requests[0]["body"],
            R"({"max_tokens":5,"messages":[{"content":"Hi","role":"user"}],"model":"glm-5","stream":false})");
        EXPECT_EQ(header(requests[0], "Content-Type"), "application/json");
        EXPECT_EQ(header(requests[0], "Authorization"), std::string("Bearer ") + kKey);
    }
}

struct ApiAnswerCase {
    std::string label;
    std::string endpoint;  // the case under /chat/
    bool ok;
    std::string text;
};

class ApiAnswers : public ApiConnection, public ::testing::WithParamInterface<ApiAnswerCase> {};

TEST_P(ApiAnswers, ReadAsTheirStatusAndBodySay) {
    Outcome outcome = test(server->http_url("/chat/" + GetParam().endpoint));
    ASSERT_EQ(outcome.ok(), GetParam().ok) << (outcome.ok() ? outcome.value().dump() : outcome.error());
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, ApiAnswers,
    ::testing::Values(
        ApiAnswerCase{"no_model", "no-model", true, "OK"},
        ApiAnswerCase{"number_model", "number-model", true, "OK"},
        ApiAnswerCase{"not_json", "not-json", true, "OK"},
        ApiAnswerCase{"bad_key", "bad-key", false, "API error (401): Incorrect API key provided"},
        ApiAnswerCase{"error_text", "error-string", false, R"(API error (500): {"error": "boom"})"},
        ApiAnswerCase{"plain_text", "plain-500", false, "API error (500): Internal Server Error"},
        ApiAnswerCase{"empty", "empty-404", false, "API error (404): "},
        ApiAnswerCase{"key_repeated_by_the_provider", "echo-key", false,
                      "API error (401): Incorrect API key provided: ***"},
        ApiAnswerCase{"same_origin_redirect", "same-origin/model", true, "glm-5"}),
    testing::ParamLabel());

struct EndlessCase {
    std::string label;
    std::string path;
    bool ok;
    std::string expected;  // the reply or the error text
};

class ApiEndlessAnswers : public ApiConnection, public ::testing::WithParamInterface<EndlessCase> {};

// A body that never ends is read to its first 64 KiB and no further: neither the memory nor the
// error text grows with it, and the answer comes without waiting for the limit.
TEST_P(ApiEndlessAnswers, AreKeptTo64KiB) {
    context.limits.scale = 1.0;  // the full 15 s, which a body read to its end would run into
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome = test(server->http_url(GetParam().path));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    ASSERT_EQ(outcome.ok(), GetParam().ok);
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ApiEndlessAnswers,
                         ::testing::Values(EndlessCase{"error", "/chat/endless-500", false,
                                                       "API error (500): " + std::string(65536, 'x') +
                                                           " ... (cut at 64 KiB)"},
                                           EndlessCase{"success", "/chat/endless-200", true, "OK"}),
                         testing::ParamLabel());

TEST_F(ApiConnection, StallsEndAtTheLimitWithTheirOwnTexts) {
    // Each stall runs out 3 s: a handshake on a busy machine fits, two of them stay under 10 s.
    context.limits.floor = std::chrono::seconds(3);
    auto start = std::chrono::steady_clock::now();
    Outcome head = test(server->http_url("/chat/stall-head"));
    ASSERT_FALSE(head.ok());
    EXPECT_EQ(head.error().rfind("Request failed: ", 0), 0u) << head.error();
    Outcome body = test(server->https_url("/chat/stall-body"));
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().rfind("Failed to read response: ", 0), 0u) << body.error();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
}

TEST_F(ApiConnection, TheKeyNeverFollowsARedirectToAnotherOrigin) {
    Outcome outcome = test(server->http_url("/chat/to-other-port/model"));
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), "glm-5");
    auto requests = received();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(header(requests[0], "Authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(header(requests[1], "Authorization"), "<none>");
    // A 307 repeats the request itself.
    EXPECT_EQ(requests[1]["method"], "POST");
    EXPECT_EQ(requests[1]["body"], requests[0]["body"]);

    // Within the one origin it stays; a 303 turns the POST into a GET.
    ASSERT_TRUE(test(server->http_url("/chat/see-other/no-model")).ok());
    requests = received();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(header(requests[1], "Authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(requests[1]["method"], "GET");
}

TEST_F(ApiConnection, WhatAsksOverHttpsIsNeverAnsweredOverHttp) {
    Outcome outcome = test(server->https_url("/chat/to-other-port/model"));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Request failed: refused a redirect away from https");
    EXPECT_EQ(received().size(), 1u);
}

TEST_F(ApiConnection, RequestsThatCannotGoOutFailBeforeAnythingIsSent) {
    const std::string base = server->http_url("/chat/model");
    struct Case {
        std::string base;
        std::string key;
    };
    // Without a scheme a client would guess plain http and send the key in the clear; a NUL would
    // cut the address short.
    const std::string without_scheme = base.substr(base.find("://") + 3);
    for (const Case& c : {Case{"", kKey}, Case{"not a url", kKey}, Case{base, "sk-line\r\nX-Injected: 1"},
                          Case{base, std::string("sk-nul\0x", 8)}, Case{without_scheme, kKey},
                          Case{base + std::string("\0/elsewhere", 11), kKey}}) {
        Outcome outcome = test(c.base, c.key);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().rfind("Request failed: ", 0), 0u) << outcome.error();
        EXPECT_EQ(outcome.error().find("sk-"), std::string::npos) << outcome.error();
        EXPECT_TRUE(received().empty());
    }
}

TEST_F(ApiConnection, AnEmptyKeyAndModelAreSentAsTheyAre) {
    Outcome outcome = test(server->http_url("/chat/model"), "", "");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), "");
    auto requests = received();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["body"],
              R"({"max_tokens":5,"messages":[{"content":"Hi","role":"user"}],"model":"","stream":false})");
    // The server's reader trims the blank after "Bearer"; the header is there.
    EXPECT_NE(header(requests[0], "Authorization"), "<none>");
}

}  // namespace
}  // namespace velmarinx
