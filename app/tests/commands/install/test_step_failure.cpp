#include <gtest/gtest.h>

#include <string>

#include "commands/install/step_failure.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

TEST(KeptErrorOutput, KeepsLinesWhileShorterThanTheLimit) {
    KeptErrorOutput kept;
    std::string line(99, 'x');  // 100 bytes with its line feed
    for (int i = 0; i < 200; ++i)
        kept.add_line(line + std::to_string(i % 10));
    // 82 lines of 101 bytes reach 8282 bytes; the test is made before each line, so the 82nd
    // line still went in (8181 < 8192) and nothing after it.
    EXPECT_EQ(kept.text().size(), 82u * 101u);
    EXPECT_TRUE(kept.text().ends_with(line + "1\n"));
}

TEST(KeptErrorOutput, KeepsEscapeSequencesAsRead) {
    KeptErrorOutput kept;
    kept.add_line("\x1b[31mERR!\x1b[0m");
    kept.add_line("");
    EXPECT_EQ(kept.text(), "\x1b[31mERR!\x1b[0m\n\n");
}

struct ExitErrorCase {
    std::string label;
    std::string status;
    std::string kept;
    std::string error;
};

class StepExitError : public ::testing::TestWithParam<ExitErrorCase> {};

TEST_P(StepExitError, QuotesTheTrimmedTail) {
    EXPECT_EQ(step_exit_error(GetParam().status, GetParam().kept), GetParam().error);
}

const std::string kChinese = "\xe4\xb8\xad";  // three bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, StepExitError,
    ::testing::Values(
        ExitErrorCase{"line_and_blank_line", "exit code: 1", "npm ERR! failed\n\n",
                      "Process exited with status: exit code: 1. Output: npm ERR! failed"},
        ExitErrorCase{"only_white_space", "exit code: 2", " \n\t\n\xe3\x80\x80\n",
                      "Process exited with status: exit code: 2"},
        ExitErrorCase{"nothing_kept", "signal: 9", "", "Process exited with status: signal: 9"},
        ExitErrorCase{"last_2000_bytes", "exit code: 1", std::string(500, 'a') + std::string(2000, 'b'),
                      "Process exited with status: exit code: 1. Output: " + std::string(2000, 'b')},
        // 2001 bytes: the cut falls after the first byte of the character and moves on to the
        // next whole character.
        ExitErrorCase{"cut_inside_character", "exit code: 1", kChinese + std::string(1998, 'c'),
                      "Process exited with status: exit code: 1. Output: " + std::string(1998, 'c')},
        ExitErrorCase{
            "cut_at_character_start", "exit code: 1", "z" + kChinese + std::string(1997, 'c'),
            "Process exited with status: exit code: 1. Output: " + kChinese + std::string(1997, 'c')},
        ExitErrorCase{"colour_kept", "exit code: 1", "\x1b[31mERR\x1b[0m\n",
                      "Process exited with status: exit code: 1. Output: \x1b[31mERR\x1b[0m"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
