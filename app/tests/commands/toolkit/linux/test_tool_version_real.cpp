#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "commands/toolkit/tool_version.hpp"
#include "support/text.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Real stand-ins for a tool, shell scripts: this runs on Linux only. The scripted suite checks
// the options every probe asks for everywhere. The PATH names the stand-ins alone (they call
// the system's programs by their paths), so no real npm answers the search for npm's folder.
class RealProbe : public ::testing::Test {
  protected:
    testing::TempDir root;
    std::filesystem::path tools = root / "tools";
    std::filesystem::path helper_pid = root / "helper.pid";
    CommandContext context = testing::sandbox_context(root.path(), tools.string());

    // A `node` that starts a helper in the background and tells its process id first.
    void node_with_helper(const std::string& rest) {
        testing::write_tool(tools, "node",
                            "/bin/sleep 600 &\necho $! > '" + helper_pid.string() + "'\n" + rest);
    }
    pid_t helper() { return std::stoi(trim_unicode(testing::read_file(helper_pid))); }
};

struct RealProbeCase {
    std::string label;
    std::string rest;  // what the `node` does after starting its helper
    ToolVersion expected;
};

class ProbeOfARealTool : public RealProbe, public ::testing::WithParamInterface<RealProbeCase> {};

TEST_P(ProbeOfARealTool, ComesBackAndLeavesNothingRunning) {
    context.limits.scale = 0.05;  // a limit of 1.5 s
    node_with_helper(GetParam().rest);
    // Owns all it uses: should the probe never come back, the test ends without it.
    std::packaged_task<ToolVersion()> probe(
        [context = context] { return query_tool_version(context, "node"); });
    auto finished = probe.get_future();
    std::thread(std::move(probe)).detach();
    bool came_back = finished.wait_for(30s) == std::future_status::ready;
    EXPECT_TRUE(testing::wait_until_ended(helper()));
    ::kill(helper(), SIGKILL);
    ASSERT_TRUE(came_back);
    ToolVersion version = finished.get();
    EXPECT_EQ(version.available, GetParam().expected.available);
    EXPECT_EQ(version.version, GetParam().expected.version);
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeOfARealTool,
                         ::testing::Values(RealProbeCase{"Answers", "echo v22.22.0", {true, "v22.22.0"}},
                                           RealProbeCase{"Hangs", "wait", {false, std::nullopt}},
                                           RealProbeCase{
                                               "PrintsWithoutEnd", "/usr/bin/yes", {false, std::nullopt}}),
                         testing::ParamLabel());

// The highest resident size this process has had, in KiB.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

TEST_F(RealProbe, KeepsLittleOfAFloodOfOutput) {
    testing::write_tool(tools, "node", "/usr/bin/yes v22.22.0 | /usr/bin/head -c 300000000");
    long before = peak_resident_kib();
    ToolVersion version = query_tool_version(context, "node");
    EXPECT_TRUE(version.available);
    ASSERT_TRUE(version.version);
    EXPECT_LE(version.version->size(), 64u * 1024);
    EXPECT_LT(peak_resident_kib() - before, 64 * 1024) << "KiB more at the peak";
}

}  // namespace
}  // namespace velmarinx
