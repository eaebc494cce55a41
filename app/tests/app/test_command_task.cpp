/*
 * Runs single command tasks directly, without a dispatcher, and checks what they answer and which
 * events they send. The helper run_task builds the reply, the event sink and an empty context,
 * runs the task and returns what was recorded. The tests then compare the JSON text of successes,
 * the unchanged text of errors, the handling of exceptions, and the rule that a body does not
 * start when its arguments cannot be read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "app/command_task.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_reply.hpp"
#include "testing/recording_sink.hpp"

namespace velmarinx {
namespace {

using testing::RecordingReply;
using testing::RecordingSink;

struct TaskRun {
    std::vector<RecordingReply::Answer> answers;
    std::vector<std::pair<std::string, Json>> events;
};

// Reads the recordings right after run_command_task returns, with no wait, so the tests rely on
// the answer being given before that call ends. The reply and the sink are shared pointers, which
// keeps them readable here after the request has been handed over.
TaskRun run_task(const CommandSpec& spec, Json payload) {
    auto reply = std::make_shared<RecordingReply>();
    auto sink = std::make_shared<RecordingSink>();
    CommandContext context;
    run_command_task(spec, context, CommandRequest{std::string(spec.name), std::move(payload), sink, reply});
    return {reply->answers(), sink->events()};
}

struct AnswerCase {
    std::string label;
    CommandBody body;
    bool ok;
    std::string text;
};

class CommandTaskAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CommandTaskAnswers, AnswersExactlyOnce) {
    const auto& c = GetParam();
    TaskRun result = run_task(CommandSpec{"some_command", {}, c.body}, Json::object());
    // Has to stop the test when it fails, as the next lines read the first answer. It also catches
    // a task that answers twice.
    ASSERT_EQ(result.answers.size(), 1u);
    EXPECT_EQ(result.answers[0].ok, c.ok);
    EXPECT_EQ(result.answers[0].text, c.text);
}

// The order of insertion differs from the alphabetical one on purpose: sorted keys would put
// node_version before npm_available. An object type that sorts its keys would therefore fail the
// record case.
Json record_in_declared_order() {
    Json record;
    record["node_available"] = true;
    record["npm_available"] = false;
    record["node_version"] = "v22.22.0";
    // A null member stays in the output as null and is not dropped.
    record["npm_version"] = nullptr;
    return record;
}

// Successes are serialised as JSON, so a text gains quotes and escapes, while an error text is
// passed on raw, including its final newline. A thrown std::exception adds its what() text after
// "Internal error: "; the thrown 7 has no such text and gets a fixed one.
INSTANTIATE_TEST_SUITE_P(
    Bodies, CommandTaskAnswers,
    ::testing::Values(
        AnswerCase{"nothing_gives_null", [](const CommandCall&) { return Outcome::success(nullptr); }, true,
                   "null"},
        AnswerCase{"text_gives_json_string",
                   [](const CommandCall&) { return Outcome::success("C:\\a \"b\""); }, true,
                   R"("C:\\a \"b\"")"},
        AnswerCase{
            "record_keeps_declared_order",
            [](const CommandCall&) { return Outcome::success(record_in_declared_order()); }, true,
            R"({"node_available":true,"npm_available":false,"node_version":"v22.22.0","npm_version":null})"},
        AnswerCase{"error_text_unchanged",
                   [](const CommandCall&) { return Outcome::failure("Update failed: x\n"); }, false,
                   "Update failed: x\n"},
        AnswerCase{"throw_is_short_error",
                   [](const CommandCall&) -> Outcome { throw std::runtime_error("boom"); }, false,
                   "Internal error: boom"},
        AnswerCase{"throw_of_non_exception", [](const CommandCall&) -> Outcome { throw 7; }, false,
                   "Internal error: unknown exception"}),
    testing::ParamLabel());

TEST(CommandTask, UnserialisableValueFailsWithTheSerialisersText) {
    TaskRun result = run_task(
        CommandSpec{"some_command",
                    {},
                    [](const CommandCall&) { return Outcome::success(std::string("bad \xff byte")); }},
        Json::object());
    ASSERT_EQ(result.answers.size(), 1u);
    EXPECT_FALSE(result.answers[0].ok);
    // The byte 0xFF cannot occur in UTF-8, so serialising fails after the body has succeeded. Only
    // part of the message is compared, because the rest is the serialiser's own wording.
    EXPECT_NE(result.answers[0].text.find("invalid UTF-8"), std::string::npos) << result.answers[0].text;
}

TEST(CommandTask, FailedReadRunsNothingOfTheBody) {
    std::atomic<int> body_runs{0};
    CommandSpec spec{"install_velmarin", {{"mirror", ArgKind::Text}}, [&](const CommandCall& call) {
                         ++body_runs;
                         call.window.emit("velmarin-install-progress", Json::object());
                         return Outcome::success(nullptr);
                     }};
    // The payload spells the key "Mirror", which does not match "mirror". The read fails, so
    // neither the counter nor the event in the body may show a trace.
    TaskRun result = run_task(spec, Json::parse(R"({"Mirror":"https://r"})"));
    EXPECT_EQ(body_runs.load(), 0);
    EXPECT_TRUE(result.events.empty());
    ASSERT_EQ(result.answers.size(), 1u);
    EXPECT_EQ(
        result.answers[0].text,
        "invalid args `mirror` for command `install_velmarin`: command install_velmarin missing required key "
        "mirror");
}

TEST(CommandTask, BodyGetsItsArgumentsAndTheCallingWindow) {
    CommandSpec spec{
        "install_node", {{"mirror", ArgKind::Text}, {"method", ArgKind::Text}}, [](const CommandCall& call) {
            call.window.emit("node-install-log", Json(call.args.text("mirror")));
            call.window.emit("node-install-log", Json(call.args.text("method")));
            return Outcome::success(nullptr);
        }};
    // The payload gives method before mirror, while the body asks for mirror first. The events
    // must follow the body's order, which shows that values are found by key and not by position.
    TaskRun result = run_task(spec, Json::parse(R"({"method":"direct","mirror":"https://m/"})"));
    ASSERT_EQ(result.events.size(), 2u);
    EXPECT_EQ(result.events[0].second, "https://m/");
    EXPECT_EQ(result.events[1].second, "direct");
    ASSERT_EQ(result.answers.size(), 1u);
    EXPECT_TRUE(result.answers[0].ok);
}

}  // namespace
}  // namespace velmarinx
