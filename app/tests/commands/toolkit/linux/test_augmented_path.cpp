/*
 * Checks how the folder list for finding tools is built: reading a version out of a path, picking
 * the newest usable Node.js below an fnm folder, and putting extra folders in front of the current
 * PATH. The version cases are a table over version_from_path, and the fnm cases create folders in
 * a temporary root and look at what newest_fnm_node appends. The AugmentedPath cases run the whole
 * chain on a sandboxed context with a scripted npm. The npm prefix is cached outside any context,
 * so these last tests clear it before and after they run.
 */
#include <gtest/gtest.h>

#include "commands/toolkit/augmented_path.hpp"
#include "commands/toolkit/npm_prefix.hpp"
#include "platform/tool_folders.hpp"
#include "testing/param_label.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/scripted_processes.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::TempDir;

struct PathVersionCase {
    std::string label;
    std::string path;
    VersionTriple version;
};

class VersionFromPath : public ::testing::TestWithParam<PathVersionCase> {};

// Components are tried from the left and the first that reads as a version wins, so 1.2 higher up
// in a path beats a later v22.1.0. A path without one gives a default VersionTriple.
TEST_P(VersionFromPath, FirstComponentThatReadsAsAVersion) {
    EXPECT_EQ(version_from_path(GetParam().path), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionFromPath,
    ::testing::Values(PathVersionCase{"Plain", "v22.11.0", {22, 11, 0}},
                      PathVersionCase{"TwoPieces", "22.1", {22, 1, 0}}, PathVersionCase{"NoMinor", "v22", {}},
                      PathVersionCase{"CapitalV", "V22.1.0", {}},
                      PathVersionCase{"FourPieces", "1.2.3.4", {1, 2, 3}},
                      PathVersionCase{"PatchNotANumber", "v1.2.x", {1, 2, 0}},
                      PathVersionCase{"CustomSuffix", "v22.1.0-custom", {22, 1, 0}},
                      PathVersionCase{"PlusSign", "+1.+2.+3", {1, 2, 3}},
                      PathVersionCase{"TooLarge", "18446744073709551616.1", {}},
                      PathVersionCase{"ParentWins", "/tools/1.2/fnm/node-versions/v22.1.0", {1, 2, 0}},
                      PathVersionCase{"DotFolderIsNoVersion", "/home/u/.local/v20.1.2", {20, 1, 2}},
                      PathVersionCase{"Nothing", "/usr/bin", {}}),
    testing::ParamLabel());

class FnmFolder : public ::testing::Test {
  protected:
    TempDir root;
    std::filesystem::path versions = root / "node-versions";
    void version(const std::string& name, bool with_installation = true) {
        std::filesystem::create_directories(versions / name);
        if (with_installation) std::filesystem::create_directories(versions / name / "installation");
    }
    std::vector<std::filesystem::path> newest() {
        std::vector<std::filesystem::path> candidates;
        // The function appends to the list it is given, so starting from an empty one shows its
        // contribution alone.
        newest_fnm_node(candidates, versions);
        return candidates;
    }
};

TEST_F(FnmFolder, PicksTheNewestInstalledVersion) {
    version("v20.11.1");
    version("v22.1.0");
    version("v23.0.0", false);  // highest, but not installed
    version("not-a-version");
    // v22.1.0 beats v20.11.1 on the major number. The bin folder was never created: the
    // installation folder is what makes a version qualify.
    EXPECT_EQ(newest(), (std::vector<std::filesystem::path>{versions / "v22.1.0" / "installation" / "bin"}));
}

TEST_F(FnmFolder, AddsNothingWhenNothingQualifies) {
    EXPECT_TRUE(newest().empty());  // folder missing
    version("v23.0.0", false);
    EXPECT_TRUE(newest().empty());
}

class AugmentedPath : public ::testing::Test {
  protected:
    void SetUp() override { reset_npm_prefix_cache(); }
    void TearDown() override { reset_npm_prefix_cache(); }
    TempDir root;
    std::filesystem::path tools = root / "tools";
};

TEST_F(AugmentedPath, ExistingCandidatesInOrderThenThePath) {
    auto context = testing::sandbox_context(root.path(), tools.string() + ":/usr/bin:/bin");
    // Keeps the sandbox's environment at hand, because the replacement below starts from its
    // snapshot and adds three variables.
    auto env = context.os.environment;
    auto home = root / "home";
    auto data = home / ".local/share";
    // The Node.js this program installs leads; /usr/local/bin, when it exists, comes next.
    std::vector<std::filesystem::path> made{data / "Programs/nodejs/bin",
                                            root / "npm-prefix/bin",
                                            root / "nvm/current/bin",
                                            data / "fnm/node-versions/v22.2.0/installation/bin",
                                            root / "fnm/node-versions/v20.0.0/installation/bin",
                                            home / ".volta/bin",
                                            data / "Programs/MinGit/cmd"};
    // The list above is in the order the result must have. Both fnm roots, the one in the data
    // folder and the one FNM_DIR names, contribute their own newest version.
    for (const auto& folder : made)
        std::filesystem::create_directories(folder);
    context.os.environment = std::make_shared<SnapshotEnvironment>([&] {
        auto variables = env->snapshot();
        variables["NVM_BIN"] = (root / "missing-nvm-bin").string();  // set, but not there
        variables["NVM_DIR"] = (root / "nvm").string();
        variables["FNM_DIR"] = (root / "fnm").string();
        return variables;
    }());
    testing::script_processes(context)
        ->on("npm", testing::ScriptedAnswer::prints((root / "npm-prefix").string() + "\n"))
        .place("npm", tools);

    // /usr/local/bin belongs to the real machine, not the sandbox, so it is expected right after
    // the first folder where it exists. The missing NVM_BIN folder must not show up at all.
    std::string expected;
    for (const auto& folder : made) {
        expected += folder.string() + ":";
        if (folder == made.front() && std::filesystem::exists("/usr/local/bin"))
            expected += "/usr/local/bin:";
    }
    expected += tools.string() + ":/usr/bin:/bin";
    EXPECT_EQ(augmented_path(context), expected);
}

TEST_F(AugmentedPath, EmptyPathStillEndsTheList) {
    auto context = testing::sandbox_context(root.path(), "");
    // npm is there, but no PATH entry names its folder: its prefix adds nothing.
    std::filesystem::create_directories(root / "npm-prefix/bin");
    testing::script_processes(context)
        ->on("npm", testing::ScriptedAnswer::prints((root / "npm-prefix").string() + "\n"))
        .place("npm", tools);
    std::string result = augmented_path(context);
    // The separator is kept before an empty PATH, giving "/usr/local/bin:", but without any
    // candidate the result is entirely empty.
    EXPECT_EQ(result, std::filesystem::exists("/usr/local/bin") ? "/usr/local/bin:" : "");
}

}  // namespace
}  // namespace velmarinx
