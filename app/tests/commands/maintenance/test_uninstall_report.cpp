/*
 * Checks how UninstallReport::text() joins result lines and warnings into one text with no line
 * feed at the end.
 */
#include <gtest/gtest.h>

#include "commands/maintenance/uninstall_report.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct ReportCase {
    std::string label;
    UninstallReport report;
    std::string text;
};

class UninstallReportText : public ::testing::TestWithParam<ReportCase> {};

TEST_P(UninstallReportText, JoinsResultsThenWarnings) {
    EXPECT_EQ(GetParam().report.text(), GetParam().text);
}

// The "Nothing to uninstall." text depends on both lists being empty, not on the joined text: a
// single empty result line gives "". The blank line before "Warnings:" is there even without
// results.
INSTANTIATE_TEST_SUITE_P(
    Cases, UninstallReportText,
    ::testing::Values(ReportCase{"nothing", {}, "Nothing to uninstall."},
                      ReportCase{"results_alone_without_a_final_line_feed", {{"a", "b"}, {}}, "a\nb"},
                      ReportCase{"warnings_alone_begin_with_the_blank_line", {{}, {"w"}}, "\n\nWarnings:\nw"},
                      ReportCase{"both", {{"a", "b"}, {"w1", "w2"}}, "a\nb\n\nWarnings:\nw1\nw2"},
                      ReportCase{"an_empty_line_still_counts", {{""}, {}}, ""}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
