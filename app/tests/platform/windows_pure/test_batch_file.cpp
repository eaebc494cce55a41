/*
 * Runs a table of path spellings through as_opened, which drops dots and spaces at the end of the
 * last component, and is_batch_file, which tells whether the path then ends in .cmd or .bat in any
 * letter case. Only text is compared, so none of the paths has to exist.
 */
#include <gtest/gtest.h>

#include "platform/windows_pure/batch_file.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct BatchCase {
    std::string label;
    std::string path;
    // The path after trimming; letter case and the kind of slash stay as given.
    std::string opened;
    bool batch;
};

class BatchFile : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchFile, IsTheFileWindowsRunsThroughCmd) {
    EXPECT_EQ(windows::as_opened(GetParam().path), GetParam().opened);
    // Takes the untrimmed path, so is_batch_file has to see through "npm.cmd.." by itself.
    EXPECT_EQ(windows::is_batch_file(GetParam().path), GetParam().batch);
}

// Trimming stops at a separator: "C:\x.cmd\..." loses its three dots and keeps the backslash,
// which leaves no file name and so no batch file.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchFile,
    ::testing::Values(
        // Windows' own PATHEXT is upper case, and the finder spells a match as PATHEXT does.
        BatchCase{"UpperCaseCmd", "C:\\Users\\a\\AppData\\Roaming\\npm\\velmarin.CMD",
                  "C:\\Users\\a\\AppData\\Roaming\\npm\\velmarin.CMD", true},
        BatchCase{"LowerCaseCmd", "C:\\nodejs\\npm.cmd", "C:\\nodejs\\npm.cmd", true},
        BatchCase{"MixedCaseBat", "C:\\Tools\\run.Bat", "C:\\Tools\\run.Bat", true},
        BatchCase{"TrailingDots", "C:\\nodejs\\npm.cmd..", "C:\\nodejs\\npm.cmd", true},
        BatchCase{"TrailingDotsAndSpaces", "C:\\nodejs\\npm.CMD. . ", "C:\\nodejs\\npm.CMD", true},
        BatchCase{"ForwardSlashes", "C:/nodejs/velmarin.cmd ", "C:/nodejs/velmarin.cmd", true},
        BatchCase{"Program", "C:\\nodejs\\node.EXE", "C:\\nodejs\\node.EXE", false},
        BatchCase{"LongerExtension", "C:\\Tools\\run.cmdx", "C:\\Tools\\run.cmdx", false},
        BatchCase{"ExtensionInTheFolderOnly", "C:\\x.cmd\\tool.exe", "C:\\x.cmd\\tool.exe", false},
        BatchCase{"DotsOfTheFolderKept", "C:\\x.cmd\\...", "C:\\x.cmd\\", false},
        BatchCase{"BareName", "velmarin.CMD ", "velmarin.CMD", true}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
