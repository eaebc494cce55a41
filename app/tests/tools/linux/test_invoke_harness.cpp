/*
 * Runs the program at testing::kInvoke as a child process with a command name and JSON arguments,
 * and compares what it prints. A refused command still counts as an answer: each table case
 * expects exit code 0 and one line on standard output beginning with the word error. The separate
 * test at the end covers input that cannot be parsed at all, which gives exit code 2, nothing on
 * standard output and the reason on standard error.
 */
#include <gtest/gtest.h>

#include "testing/linux/run_program.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using testing::run_program;

struct HarnessCase {
    std::string label;
    std::vector<std::string> args;
    std::string out;  // the whole standard output
};

class InvokeHarness : public ::testing::TestWithParam<HarnessCase> {};

TEST_P(InvokeHarness, AnswersOnceAndExitsZero) {
    const auto& c = GetParam();
    auto result = run_program(testing::kInvoke, c.args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The comparison is exact, so an event line printed ahead of the answer fails the case as
    // well. missing_key_sends_no_event relies on this.
    EXPECT_EQ(result.out, c.out);
}

// The messages repeat the input as given: "open_url " keeps its space, which leaves two spaces
// before "not found". List positions count from zero, so the 2 in ["a",2] is reported at index 1.
INSTANTIATE_TEST_SUITE_P(
    Calls, InvokeHarness,
    ::testing::Values(
        HarnessCase{
            "unknown_name", {"Open_url", R"({"url":"https://x"})"}, "error \"Command Open_url not found\"\n"},
        HarnessCase{"trailing_space", {"open_url "}, "error \"Command open_url  not found\"\n"},
        HarnessCase{
            "missing_key_sends_no_event",
            {"install_velmarin", "{}"},
            "error \"invalid args `mirror` for command `install_velmarin`: command install_velmarin missing "
            "required key mirror\"\n"},
        HarnessCase{"wrong_kind",
                    {"uninstall_components", R"({"uninstallVelmarin":true,"uninstallNode":"true"})"},
                    "error \"invalid args `uninstallNode` for command `uninstall_components`: invalid type: "
                    "a string, "
                    "expected a boolean\"\n"},
        HarnessCase{"list_with_number",
                    {"export_logs", R"({"logs":["a",2]})"},
                    "error \"invalid args `logs` for command `export_logs`: invalid type: a number, expected "
                    "a string "
                    "at index 1 of the list\"\n"}),
    testing::ParamLabel());

TEST(InvokeHarnessUsage, RefusesArgumentsThatAreNotJson) {
    auto result = run_program(testing::kInvoke, {"open_url", "{not json"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.out.empty());
    EXPECT_NE(result.err.find("not valid JSON"), std::string::npos);
}

}  // namespace
}  // namespace velmarinx
