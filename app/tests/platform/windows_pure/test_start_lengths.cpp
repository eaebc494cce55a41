/*
 * Checks the limits on the command line and on environment values before a program is started on
 * Windows. Lengths are passed as plain numbers, so the edges are tested without building huge
 * strings.
 */
#include <gtest/gtest.h>

#include "platform/windows_pure/start_lengths.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct LengthCase {
    std::string label;
    std::size_t command_line_units;
    std::vector<windows::VariableLength> set;
    std::string error;  // empty when the start fits
};

class StartLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(StartLengths, RefusesWhatWindowsWouldCut) {
    const auto& c = GetParam();
    auto checked = windows::check_start_lengths(c.command_line_units, c.set);
    if (c.error.empty()) {
        EXPECT_TRUE(checked.ok()) << checked.error();
    } else {
        // ASSERT leaves the body here when the check passed, so the error is never read from a
        // successful result.
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error(), c.error);
    }
}

// Each limit is tested on both sides: 32766 passes and 32767 fails for the line, 32767 passes and
// 32768 fails for a value. The last row breaks both limits and fixes the order, the command line
// being reported first.
INSTANTIATE_TEST_SUITE_P(
    Table, StartLengths,
    ::testing::Values(
        LengthCase{"Short", 40, {{"PATH", 300}}, ""}, LengthCase{"LongestLine", 32766, {}, ""},
        LengthCase{
            "LineOneOver", 32767, {}, "command line too long for Windows: 32767 characters, at most 32766"},
        LengthCase{
            "LineFarOver", 40012, {}, "command line too long for Windows: 40012 characters, at most 32766"},
        LengthCase{"LongestValue", 100, {{"A", 1}, {"FEISHU_APP_ID", 32767}}, ""},
        LengthCase{
            "ValueOneOver",
            100,
            {{"A", 1}, {"FEISHU_APP_ID", 32768}},
            "environment variable FEISHU_APP_ID too long for Windows: 32768 characters, at most 32767"},
        LengthCase{"LineNamedBeforeAValue",
                   32767,
                   {{"FEISHU_APP_ID", 40000}},
                   "command line too long for Windows: 32767 characters, at most 32766"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
