/*
 * Starts the main program where it cannot come up and checks that it ends with exit code 101 and a
 * single line on standard error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/linux/run_program.hpp"

namespace velmarinx {
namespace {

using testing::run_program;

const std::string kProgram = std::string(VELMARINX_BIN_DIR) + "/velmarinx";

TEST(ProgramStartup, WithoutADisplayExits101WithOneLine) {
    // Both variables are blanked, since either an X11 or a Wayland display would let the program
    // start.
    auto result = run_program(kProgram, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_EQ(result.err, "failed to run the application: cannot open the display\n");
}

TEST(ProgramStartup, ABrokenTestProfileFailsStartUpWithOneLine) {
    auto result =
        run_program(kProgram, {},
                    {{"DISPLAY", ""},
                     {"WAYLAND_DISPLAY", ""},
                     {"VELMARINX_TEST_PROFILE", std::string(VELMARINX_BIN_DIR) + "/no-such-profile.json"}});
    // The display is missing here too, yet the message is about the application context, so the
    // profile is read before the display is opened.
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(result.err.starts_with("failed to create the application context: ")) << result.err;
}

}  // namespace
}  // namespace velmarinx
