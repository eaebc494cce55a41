/*
 * Starts the fake tool through start_released and checks what the returned handle does to the
 * child: dropping it leaves the child running, while end_tree stops it. Both tests share a command
 * builder and a runner over a snapshot of this process's environment, and poll because the child
 * runs alongside them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "support/utf8_path.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ChildCommand released_fake_tool(std::vector<std::string> arguments) {
    ChildCommand command;
    command.program = utf8_from_path(path_from_utf8(VELMARINX_BIN_DIR) / "velmarinx-fake-tool.exe");
    command.args(arguments);
    return command;
}

SystemProcessRunner runner() {
    return SystemProcessRunner(std::make_shared<SnapshotEnvironment>(read_process_environment()));
}

// The foreground gateway is started so: it must run on after its handle (and its job's) is gone.
TEST(WindowsReleasedChild, RunsOnAfterItsHandleIsDropped) {
    testing::TempDir dir;
    const fs::path marker = dir / "ran.txt";
    {
        // The runner is a temporary and the handle dies at the closing brace, so the polling below
        // starts with neither left.
        auto started =
            runner().start_released(released_fake_tool({"write-later", utf8_from_path(marker)}), nullptr);
        ASSERT_TRUE(started) << started.error().text;
    }
    for (int look = 0; look < 100 && !fs::exists(marker); ++look)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(testing::read_file(marker), "ran");
}

TEST(WindowsReleasedChild, WritesItsErrorsToTheGivenFileAndEndsWithItsTreeOnDemand) {
    testing::TempDir dir;
    const fs::path log = dir / "error.log";
    std::FILE* file = _wfopen(log.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    auto written = runner().start_released(released_fake_tool({"stderr", "gateway failed"}), file);
    // Closed before the result is checked, so a failed start does not leak it; the child's writing
    // cannot rely on this handle staying open.
    std::fclose(file);
    ASSERT_TRUE(written) << written.error().text;
    // Waits up to about five seconds (100 looks, 50 ms apart) for the exit, so that the log is
    // read only once complete.
    for (int look = 0; look < 100 && !(*written)->exit_status(); ++look)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE((*written)->exit_status().has_value());
    EXPECT_EQ(testing::read_file(log), "gateway failed\n");

    auto sleeping = runner().start_released(released_fake_tool({"tree"}), nullptr);
    ASSERT_TRUE(sleeping) << sleeping.error().text;
    EXPECT_FALSE((*sleeping)->exit_status().has_value());
    (*sleeping)->end_tree();
    // No polling here: the exit status must be there as soon as end_tree returns.
    EXPECT_TRUE((*sleeping)->exit_status().has_value());
}

}  // namespace
}  // namespace velmarinx
