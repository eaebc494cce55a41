#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/environment.hpp"
#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

// Without a WebView2 runtime (none exists under Wine) the program must end by itself, at once,
// with start-up's failure code and one line that says why: no window, no hang, no crash.
constexpr int kStartupFailure = 101;
// Far above a start under Wine (well under a second); reached only by a hang.
constexpr std::chrono::seconds kHangLimit{60};

RunResult run_program(const std::filesystem::path& program) {
    ChildCommand command;
    command.program = utf8_from_path(program);
    RunOptions options;
    options.time_limit = kHangLimit;
    return run_and_capture(command, SnapshotEnvironment(read_process_environment()), options);
}

std::filesystem::path built_program() {
    return path_from_utf8(VELMARINX_BIN_DIR) / "velmarinx.exe";
}

void expect_one_line_failure(const RunResult& result, const std::string& beginning) {
    ASSERT_FALSE(result.timed_out) << "the program hung";
    ASSERT_TRUE(result.status.has_value());
    EXPECT_EQ(result.status->code, kStartupFailure) << result.status->text() << "\n" << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(result.err.starts_with(beginning)) << result.err;
}

TEST(WindowsProgramStartup, WithoutTheWebView2RuntimeExits101WithOneLine) {
    // The loader beside the program finds no runtime.
    ASSERT_TRUE(std::filesystem::exists(built_program().parent_path() / "WebView2Loader.dll"));
    expect_one_line_failure(run_program(built_program()),
                            "failed to run the application: the WebView2 runtime is not installed: ");
}

TEST(WindowsProgramStartup, WithoutTheLoaderBesideItExits101WithOneLine) {
    // The loader is looked for beside the program only, so a copy alone in a folder has none.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmarinx-alone-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(built_program(), folder / "velmarinx.exe",
                               std::filesystem::copy_options::overwrite_existing);
    const RunResult result = run_program(folder / "velmarinx.exe");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    expect_one_line_failure(result, "failed to run the application: cannot load ");
    EXPECT_NE(result.err.find("WebView2Loader.dll"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace velmarinx
