#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "commands/config/config_commands.hpp"
#include "commands/install/node_install.hpp"
#include "commands/install/velmarin_install.hpp"
#include "commands/maintenance/reset_installation.hpp"
#include "commands/maintenance/uninstall.hpp"
#include "testing/command_call.hpp"
#include "testing/param_label.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

struct GuardedCommand {
    std::string label;
    Outcome (*body)(const CommandCall&);
    std::vector<std::pair<std::string, ArgValue>> args;
    std::string before_refusal = "";  // the command's own words before the folder's refusal
};

class RefusedPrivateFolder : public ::testing::TestWithParam<GuardedCommand> {};

// The lock the running copies share lives in the user's private folder. When that folder is
// refused (another user made it first, or others could have used it), a command that needs the
// lock fails with the folder's refusal before it does anything, rather than run unguarded beside
// another copy's.
TEST_P(RefusedPrivateFolder, FailsWithTheFoldersRefusalAndDoesNothing) {
    testing::TempDir root;
    testing::write_executable(root / "bin", "velmarin");
    CommandContext context =
        testing::sandbox_context(root.path(), (root / "bin").string() + ":/usr/bin:/bin");
    auto processes = testing::script_processes(context);
    const fs::path folder = testing::sandbox_private_temp(root.path());
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0755));
    testing::write_file(root / "home/.velmarin/velmarin.json", "{}");

    Outcome outcome = testing::call_body(GetParam().body, context, GetParam().args);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), GetParam().before_refusal + folder.string() +
                                   " has mode 0755 and may hold files of other users; remove it so that a "
                                   "private one is made");
    EXPECT_TRUE(processes->calls().empty());
    EXPECT_EQ(testing::read_file(root / "home/.velmarin/velmarin.json"), "{}");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedPrivateFolder,
    ::testing::Values(
        GuardedCommand{"configuration_save",
                       configure_api,
                       {{"provider", std::string("bailian")},
                        {"apiKey", std::string("sk-0123456789")},
                        {"baseUrl", std::string("https://b.example/v1")},
                        {"model", std::string("m")}}},
        GuardedCommand{"velmarin_install", install_velmarin, {{"mirror", std::string("https://r.example/")}}},
        GuardedCommand{"node_install",
                       install_node,
                       {{"mirror", std::string("https://n.example/")}, {"method", std::string("direct")}},
                       "Failed to prepare the temporary folder: "},
        GuardedCommand{"uninstall",
                       uninstall_components,
                       {{"uninstallVelmarin", true}, {"uninstallNode", true}, {"uninstallGit", true}}},
        GuardedCommand{"reset", reset_installation, {}}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
