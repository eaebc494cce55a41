#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/linux/xdg_folders.hpp"
#include "support/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::TempDir;

XdgFolders folders_with(std::map<std::string, std::string> variables) {
    return XdgFolders(std::make_shared<SnapshotEnvironment>(std::move(variables)));
}

TEST(KnownFolders, FollowTheEnvironmentThenTheHomeFolder) {
    auto set = folders_with({{"HOME", "/home/anna"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}});
    EXPECT_EQ(set.home(), std::filesystem::path("/home/anna"));
    EXPECT_EQ(set.data_dir(), std::filesystem::path("/d"));
    EXPECT_EQ(set.config_dir(), std::filesystem::path("/c"));

    // Relative base folders are ignored, as the base directory rules say.
    auto fallback = folders_with({{"HOME", "/home/anna"}, {"XDG_DATA_HOME", "rel"}, {"XDG_CONFIG_HOME", ""}});
    EXPECT_EQ(fallback.data_dir(), std::filesystem::path("/home/anna/.local/share"));
    EXPECT_EQ(fallback.config_dir(), std::filesystem::path("/home/anna/.config"));
}

TEST(KnownFolders, HomeFallsBackToThePasswordDatabase) {
    // Empty, or relative: a relative one would put the data folder and the tool folders wherever
    // the program happens to run.
    for (const char* value : {"", "relative/home", "."}) {
        auto home = folders_with({{"HOME", value}}).home();
        ASSERT_TRUE(home) << value;
        EXPECT_TRUE(home->is_absolute()) << value;
    }
}

class PrivateTempDir : public ::testing::Test {
  protected:
    TempDir root;
    XdgFolders folders = folders_with({{"TMPDIR", root.path().string()}});
    std::filesystem::path expected = root / ("velmarinx-" + std::to_string(::getuid()));
};

TEST_F(PrivateTempDir, IsCreatedPrivate) {
    EXPECT_EQ(folders.private_temp_dir().value(), expected);
    struct stat info {};
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(folders.private_temp_dir().value(), expected);  // an existing one is reused
}

TEST_F(PrivateTempDir, OpenFolderOfOursIsMadePrivate) {
    std::filesystem::create_directory(expected);
    ::chmod(expected.c_str(), 0777);
    EXPECT_EQ(folders.private_temp_dir().value(), expected);
    struct stat info {};
    ::lstat(expected.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PrivateTempDir, LinkPlantedUnderTheNameIsRefused) {
    std::filesystem::create_directory(root / "elsewhere");
    std::filesystem::create_directory_symlink(root / "elsewhere", expected);
    EXPECT_FALSE(folders.private_temp_dir().ok());
}

TEST_F(PrivateTempDir, SomeoneElsesFolderIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    std::filesystem::create_directory(expected);
    ASSERT_EQ(::chown(expected.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(folders.private_temp_dir().ok());
}

}  // namespace
}  // namespace velmarinx
