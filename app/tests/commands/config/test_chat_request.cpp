/*
 * Checks the pure functions behind the chat connection test, without any network: the address and
 * body of the request, the reading of the reply, the check of the base URL and the trimming of an
 * overlong answer. Most tests walk a table of inputs and expected texts, where success and failure
 * are compared as plain strings. The expected texts are exact, so a change of wording or key order
 * in the functions has to be made here as well.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "commands/config/api_connection.hpp"
#include "testing/result_text.hpp"

namespace velmarinx {
namespace {

TEST(ChatRequest, AddressDropsEveryTrailingSlashAndNothingElse) {
    // The base is handled as plain text and not parsed as a URL. A blank before the last slash
    // therefore stays, and a slash that ends a query value is dropped like any other.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://api.example/v1", "https://api.example/v1/chat/completions"},
        {"https://api.example/v1///", "https://api.example/v1/chat/completions"},
        {"", "/chat/completions"},
        {"///", "/chat/completions"},
        {" api.example/v1 /", " api.example/v1 /chat/completions"},
        {"http://h:1/a?x=/", "http://h:1/a?x=/chat/completions"},
    };
    for (const auto& [base, url] : cases)
        EXPECT_EQ(chat_completions_url(base), url) << base;
}

TEST(ChatRequest, BodyIsCompactWithSortedKeys) {
    EXPECT_EQ(
        chat_test_body("glm-5").value(),
        R"({"max_tokens":5,"messages":[{"content":"Hi","role":"user"}],"model":"glm-5","stream":false})");
    EXPECT_EQ(chat_test_body("").value(),
              R"({"max_tokens":5,"messages":[{"content":"Hi","role":"user"}],"model":"","stream":false})");
    EXPECT_EQ(
        chat_test_body("a\"b\\c\nd é").value(),
        R"({"max_tokens":5,"messages":[{"content":"Hi","role":"user"}],"model":"a\"b\\c\nd é","stream":false})");
    EXPECT_EQ(testing::failure_of(chat_test_body("\xFF")),
              "Failed to serialize request body: the model is not valid UTF-8");
}

TEST(ChatRequest, AnswersReadAsTheModelOrTheProvidersError) {
    struct Case {
        int status;
        std::string body;
        bool ok;
        std::string text;
    };
    // On success a model that is a string is returned, even an empty one, and any other body gives
    // OK. On failure error.message is used if it is a string, otherwise the whole body is quoted.
    // Statuses 199 and 302 on either side of the accepted 200 and 201 count as failures.
    const std::vector<Case> cases = {
        {200, R"({"model":"glm-5","choices":[]})", true, "glm-5"},
        {201, R"({"model":""})", true, ""},
        {200, "not json", true, "OK"},
        {200, R"({"choices":[]})", true, "OK"},
        {200, R"({"model":5})", true, "OK"},
        {200, R"(["model"])", true, "OK"},
        {401, R"({"error":{"message":"bad key"}})", false, "API error (401): bad key"},
        {500, R"({"error":"boom"})", false, R"(API error (500): {"error":"boom"})"},
        {500, R"({"error":{"message":7}})", false, R"(API error (500): {"error":{"message":7}})"},
        {404, "", false, "API error (404): "},
        {302, "moved", false, "API error (302): moved"},
        {199, "early", false, "API error (199): early"},
    };
    for (const auto& c : cases) {
        auto reply = chat_test_reply(c.status, c.body);
        // This has to stop the test on a mismatch, because the next line reads the value or the
        // error depending on ok.
        ASSERT_EQ(reply.ok(), c.ok) << c.body;
        EXPECT_EQ(reply.ok() ? reply.value() : reply.error(), c.text) << c.body;
    }
}

TEST(ChatRequest, OnlyAnHttpOrHttpsBaseUrlWithoutControlCharactersIsSentTo) {
    const std::string scheme = "the base URL must begin with http:// or https://";
    const std::string control = "the base URL holds a control character";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://api.example/v1", ""},
        {"http://127.0.0.1:8080/v1", ""},
        {"HTTPS://API.example/v1", ""},
        {"https://api.example/ v1 ", ""},
        {"https://api.example/\xE4\xB8\xAD", ""},
        {"api.example:8080/v1", scheme},
        {"127.0.0.1:8080/v1", scheme},
        {"//api.example/v1", scheme},
        {"ftp://api.example/v1", scheme},
        {"file:///etc/passwd", scheme},
        {" https://api.example/v1", scheme},
        {"https://", scheme},
        {"http:///v1", scheme},
        {"", scheme},
        {std::string("https://api.example/v1\0.evil", 28), control},
        {"https://api.example/v1\r\nX: 1", control},
        {"https://api.example/v1\t", control},
        {"https://api.example/\x7F", control},
        {"https://api.example/\xC2\x85", control},
    };
    for (const auto& [base, refusal] : cases) {
        auto checked = check_base_url(base);
        EXPECT_EQ(checked.ok() ? "" : checked.error(), refusal) << base;
    }
}

TEST(ChatRequest, ACutAnswerEndsOnAWholeCharacterAndSaysSo) {
    const std::string mark = " ... (cut at 64 KiB)";
    // The flag tells whether the body was cut. If it was, an incomplete character at the end is
    // dropped before the mark is added: E4 B8 is two bytes of a three-byte character, and F0 9F 98
    // three of a four-byte one. In a body that was not cut, an invalid byte becomes U+FFFD, the
    // bytes EF BF BD.
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"whole \xE4\xB8\xAD", false, "whole \xE4\xB8\xAD"},
        {"bad \xFF", false, "bad \xEF\xBF\xBD"},
        {"ends \xE4\xB8\xAD", true, "ends \xE4\xB8\xAD" + mark},
        {"inside \xE4\xB8", true, "inside " + mark},
        {"inside \xF0\x9F\x98", true, "inside " + mark},
        {"lead \xE4", true, "lead " + mark},
        {"", true, mark},
    };
    for (const auto& [body, cut, text] : cases)
        EXPECT_EQ(kept_answer_text(body, cut), text) << body;
}

}  // namespace
}  // namespace velmarinx
