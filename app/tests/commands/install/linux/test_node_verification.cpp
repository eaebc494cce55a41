/*
 * Scripted processes stand in for node and npm here, and two callers of the version check are run
 * against them: the command that answers with a JSON object, and the check after an install, which
 * asks again after a pause. Every test first builds a sandbox context over a temporary folder,
 * then scripts the tools on that context, and only then calls the code under test. The window sink
 * records the events sent and the recording clock records the pauses, so retries are compared as
 * lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/command_args.hpp"
#include "commands/install/node_verification.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/scripted_processes.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A tool that prints `out` for --version and exits with `code`; no tool at all when `out` is null.
struct FakeTool {
    const char* out;
    int code;
};

// The reply is compared as text with the dumped answer, so the order of its keys and its spacing
// count as well as the values.
struct NodeStatusCase {
    std::string label;
    FakeTool node;
    FakeTool npm;
    std::string reply;
};

class VerifyNodeNpm : public ::testing::TestWithParam<NodeStatusCase> {
  protected:
    void install(const char* name, const FakeTool& tool) {
        // Leaving the name unscripted is how a case says that the program is missing; its exit
        // code is then never read.
        if (tool.out == nullptr) return;
        processes_->on(name, {"--version"}, testing::ScriptedAnswer::prints(tool.out, tool.code));
    }

    // Members are initialised in the order they are declared, and each of these is built from the
    // ones above it, so they must not be reordered.
    testing::TempDir root_;
    fs::path tools_ = root_ / "tools";
    CommandContext context_ = testing::sandbox_context(root_.path(), tools_.string());
    std::shared_ptr<testing::ScriptedProcesses> processes_ = testing::script_processes(context_);
};

TEST_P(VerifyNodeNpm, AnswersWhatTheVersionQueriesGave) {
    install("node", GetParam().node);
    install("npm", GetParam().npm);
    CommandArgs args;
    testing::RecordingSink window;
    Outcome outcome = verify_node_npm(CommandCall{context_, args, window});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value().dump(), GetParam().reply);
    // This command gives its findings only as its return value, so even a missing tool must not
    // reach the window as an event.
    EXPECT_TRUE(window.events().empty());
}

// Availability follows the exit code and the version follows the trimmed output. White space with
// exit code 0 gives true with a null version, while v22.22.0 with exit code 1 gives false and also
// null. The npm output " 10.9.4\r\n" must come back as 10.9.4.
INSTANTIATE_TEST_SUITE_P(
    Tools, VerifyNodeNpm,
    ::testing::Values(
        NodeStatusCase{
            "both_run",
            {"v22.22.0\n", 0},
            {" 10.9.4\r\n", 0},
            R"({"node_available":true,"npm_available":true,"node_version":"v22.22.0","npm_version":"10.9.4"})"},
        NodeStatusCase{
            "node_missing_npm_still_asked",
            {nullptr, 0},
            {"10.9.4\n", 0},
            R"({"node_available":false,"npm_available":true,"node_version":null,"npm_version":"10.9.4"})"},
        NodeStatusCase{
            "only_white_space_is_no_version",
            {" \n\t", 0},
            {nullptr, 0},
            R"({"node_available":true,"npm_available":false,"node_version":null,"npm_version":null})"},
        NodeStatusCase{
            "a_version_with_a_failure_is_unavailable",
            {"v22.22.0\n", 1},
            {"10.9.4\n", 3},
            R"({"node_available":false,"npm_available":false,"node_version":null,"npm_version":null})"}),
    testing::ParamLabel());

TEST(VerifyNodeNpmPath, FindsANodeThatOnlyTheStoredUserPathNames) {
    testing::TempDir root;
    // The search path names a folder into which the test puts nothing, so node can be found only
    // through the folder that is added to the stored user path below.
    CommandContext context = testing::sandbox_context(root.path(), (root / "empty").string());
    fs::path folder = root / "elsewhere";
    testing::script_processes(context)
        ->on("node", testing::ScriptedAnswer::prints("v22.22.0\n"))
        .place("node", folder);
    ASSERT_TRUE(add_to_user_path(context, {folder.string()}));

    CommandArgs args;
    testing::RecordingSink window;
    Outcome outcome = verify_node_npm(CommandCall{context, args, window});
    EXPECT_EQ(outcome.value()["node_version"], "v22.22.0");
}

TEST(VerifyAfterInstall, RetriesUntilNpmRuns) {
    testing::TempDir root;
    fs::path tools = root / "tools";
    CommandContext context = testing::sandbox_context(root.path(), tools.string());
    auto clock = std::make_shared<testing::RecordingClock>();
    context.clock = clock;
    auto processes = testing::script_processes(context);
    processes->on("node", testing::ScriptedAnswer::prints("v22.22.0\n"));
    // npm runs from its third version query on.
    int npm_queries = 0;
    // Only version queries move the counter, so any other npm call fails without using up an
    // attempt. Queries 1 and 2 fail and query 3 prints the version. The counter is captured by
    // reference and must outlive the last call.
    processes->on("npm", [&](const ChildCommand& npm) {
        if (npm.arguments != std::vector<std::string>{"--version"}) return testing::ScriptedAnswer::fails(1);
        return ++npm_queries >= 3 ? testing::ScriptedAnswer::prints("10.9.4\n")
                                  : testing::ScriptedAnswer::fails(1);
    });

    testing::RecordingSink window;
    Outcome outcome = verify_node_after_install(context, window, "node-install");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    std::vector<std::string> lines;
    for (const auto& [name, payload] : window.events())
        lines.push_back(name + " " + payload.get<std::string>());
    // The event name is the given prefix plus "-log". Node answers from the start, so the retry
    // lines show node=ok, yet both tools must run before the check ends.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "node-install-log Verifying Node.js installation...",
                         "node-install-log Verification attempt 1/5: node=ok, npm=not found. Retrying...",
                         "node-install-log Verification attempt 2/5: node=ok, npm=not found. Retrying...",
                         "node-install-log Node.js and npm verified successfully.",
                     }));
    // One pause follows each failed attempt that has a successor: attempts 1 and 2 failed, which
    // makes two pauses.
    EXPECT_EQ(clock->pauses(), (std::vector<std::chrono::milliseconds>{2s, 2s}));
}

TEST(VerifyAfterInstall, GivesUpAfterFiveAttempts) {
    testing::TempDir root;
    CommandContext context = testing::sandbox_context(root.path(), (root / "empty").string());
    // No answer is scripted, so both tools stay missing through all attempts.
    testing::script_processes(context);
    auto clock = std::make_shared<testing::RecordingClock>();
    context.clock = clock;
    testing::RecordingSink window;
    Outcome outcome = verify_node_after_install(context, window, "node-install");
    EXPECT_EQ(outcome.error(),
              "Node.js or npm is not available after installation. Please restart the app and try again.");
    EXPECT_EQ(window.events().size(), 5u);  // the opening line and attempts 1 to 4
    // The last event belongs to attempt 4 because the fifth failure is reported through the
    // returned error and not as one more retry line.
    EXPECT_EQ(window.events().back().second,
              "Verification attempt 4/5: node=not found, npm=not found. Retrying...");
    // Five attempts have four gaps between them; nothing is waited for after the last one.
    EXPECT_EQ(clock->pauses().size(), 4u);
}

}  // namespace
}  // namespace velmarinx
