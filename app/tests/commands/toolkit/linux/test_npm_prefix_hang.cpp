#include <gtest/gtest.h>

#include "commands/toolkit/npm_prefix.hpp"
#include "support/text.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

// A real npm that hangs with a helper of its own: the query's time limit must end the helper
// too, not only npm. The stand-in is a shell script, so this runs on Linux only; the scripted
// suite checks the limit and the kill mode the query asks for everywhere.
TEST(NpmPrefixRealChild, HangingNpmIsEndedWithItsWholeTree) {
    reset_npm_prefix_cache();
    testing::TempDir root;
    auto tools = root / "tools";
    CommandContext context = testing::sandbox_context(root.path(), tools.string() + ":/usr/bin:/bin");
    auto pid_file = root / "helper.pid";
    testing::write_tool(tools, "npm", "sleep 600 &\necho $! > '" + pid_file.string() + "'\nwait");
    EXPECT_EQ(npm_global_prefix(context), std::nullopt);
    pid_t helper = std::stoi(trim_unicode(testing::read_file(pid_file)));
    EXPECT_TRUE(testing::wait_until_ended(helper));
}

}  // namespace
}  // namespace velmarinx
