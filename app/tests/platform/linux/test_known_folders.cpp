#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/xdg_folders.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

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
    // The folder above it is there, as after an earlier run: the cases plant things in it.
    PrivateTempDir() {
        std::filesystem::create_directory(root / "velmarinx");
        std::filesystem::permissions(root / "velmarinx", std::filesystem::perms::owner_all);
    }

    TempDir root;
    XdgFolders folders = folders_with({{"XDG_CACHE_HOME", root.path().string()}});
    std::filesystem::path expected = root / "velmarinx/tmp";
};

// In the user's own cache folder, where no one else can create a name first; the shared
// temporary folder plays no part.
TEST(PrivateTempDirPlace, IsInTheUsersCacheFolder) {
    TempDir root;
    const std::string home = (root / "home").string();
    const std::vector<std::pair<std::map<std::string, std::string>, std::filesystem::path>> cases = {
        {{{"HOME", home}, {"XDG_CACHE_HOME", (root / "cache").string()}}, root / "cache/velmarinx/tmp"},
        {{{"HOME", home}}, root / "home/.cache/velmarinx/tmp"},
        // A relative base folder is ignored, as the base directory rules say.
        {{{"HOME", home}, {"XDG_CACHE_HOME", "relative"}}, root / "home/.cache/velmarinx/tmp"},
        {{{"HOME", home}, {"TMPDIR", (root / "tmp").string()}}, root / "home/.cache/velmarinx/tmp"},
    };
    for (const auto& [variables, expected] : cases) {
        auto made = folders_with(variables).private_temp_dir();
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(made.value(), expected);
    }
    // The folders made above it are private as well.
    for (const char* made : {"cache", "cache/velmarinx", "home", "home/.cache", "home/.cache/velmarinx"}) {
        struct stat info {};
        ASSERT_EQ(::lstat((root / made).c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
}

// Another local user who creates the name the folder used to have in the shared temporary
// folder (a folder of theirs, or a file) can no longer keep this user from saving and installing.
TEST(PrivateTempDirPlace, NothingAnotherUserPutsInTheSharedTemporaryFolderStandsInItsWay) {
    TempDir root;
    const auto shared = root / "tmp";
    std::filesystem::create_directories(shared);
    const auto taken = shared / ("velmarinx-" + std::to_string(::getuid()));
    if (::geteuid() == 0) {
        std::filesystem::create_directory(taken);
        ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
    } else {
        testing::write_file(taken, "taken");
    }
    auto folders = folders_with({{"HOME", (root / "home").string()}, {"TMPDIR", shared.string()}});
    auto made = folders.private_temp_dir();
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made.value(), root / "home/.cache/velmarinx/tmp");
}

TEST_F(PrivateTempDir, IsCreatedPrivate) {
    EXPECT_EQ(folders.private_temp_dir().value(), expected);
    struct stat info {};
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(folders.private_temp_dir().value(), expected);  // an existing one is reused
}

TEST_F(PrivateTempDir, IsCreatedPrivateWhateverTheCreationMask) {
    // A mask that takes the owner's own rights away would leave a folder we cannot write in.
    mode_t previous = ::umask(0277);
    auto made = folders.private_temp_dir();
    ::umask(previous);
    ASSERT_TRUE(made.ok()) << made.error();
    struct stat info {};
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PrivateTempDir, ASetGroupIdInheritedFromTheBaseIsNoReasonToRefuse) {
    // Folders made in a set-group-ID folder inherit the bit; it gives no one else access.
    ASSERT_EQ(::chmod(root.path().c_str(), 02755), 0);
    ASSERT_TRUE(folders.private_temp_dir().ok());
    auto again = folders.private_temp_dir();
    EXPECT_TRUE(again.ok()) << again.error();
}

// A folder of ours that others could enter: whatever they planted while it was open would stay
// after its mode was mended, so it is refused and left as it is.
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

class OpenFolderOfOurs : public PrivateTempDir, public ::testing::WithParamInterface<mode_t> {};

TEST_P(OpenFolderOfOurs, IsRefusedNotRepaired) {
    std::filesystem::create_directory(expected);
    ASSERT_EQ(::chmod(expected.c_str(), GetParam()), 0);
    std::filesystem::create_symlink(root / "victim", expected / "planted");

    auto refused = folders.private_temp_dir();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              expected.string() + " has mode " + octal(GetParam()) +
                  " and may hold files of other users; remove it so that a private one is made");
    struct stat info {};
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, GetParam());
    EXPECT_TRUE(std::filesystem::is_symlink(expected / "planted"));
}

INSTANTIATE_TEST_SUITE_P(Modes, OpenFolderOfOurs, ::testing::Values(0777, 01777, 0770, 0750, 0707, 0701),
                         [](const ::testing::TestParamInfo<mode_t>& mode) {
                             return "mode_" + octal(mode.param);
                         });

TEST_F(PrivateTempDir, NothingButAFolderIsTakenUnderTheName) {
    struct Planted {
        const char* label;
        std::function<void()> plant;
    };
    const std::vector<Planted> cases = {
        {"link to a private folder of ours",
         [&] {
             std::filesystem::create_directory(root / "elsewhere");
             ::chmod((root / "elsewhere").c_str(), 0700);
             std::filesystem::create_directory_symlink(root / "elsewhere", expected);
         }},
        {"link to nowhere", [&] { std::filesystem::create_directory_symlink(root / "nowhere", expected); }},
        {"file", [&] { testing::write_file(expected, "x"); }},
    };
    for (const Planted& planted : cases) {
        planted.plant();
        auto refused = folders.private_temp_dir();
        ASSERT_FALSE(refused.ok()) << planted.label;
        EXPECT_EQ(refused.error(), expected.string() + " is a link or a file, not a folder") << planted.label;
        EXPECT_FALSE(std::filesystem::exists(root / "nowhere")) << planted.label;
        std::filesystem::remove(expected);
    }
}

// Whoever can write in a folder the temporary folder is reached through can swap what is below
// it between our check and our use: in a shared cache folder, another user may have made
// "velmarinx" first.
struct FolderAbove {
    std::string label;
    std::function<void(const std::filesystem::path& cache)> plant;
    // The refusal, after the cache folder's path; empty when the temporary folder is had.
    std::string refusal;
    bool needs_root = false;  // to give a folder to another user
};

class FoldersAboveIt : public PrivateTempDir, public ::testing::WithParamInterface<FolderAbove> {};

TEST_P(FoldersAboveIt, AreCheckedFromTheCacheFolderDown) {
    if (GetParam().needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    GetParam().plant(root.path());
    auto made = folders.private_temp_dir();
    if (GetParam().refusal.empty()) {
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(made.value(), expected);
        return;
    }
    ASSERT_FALSE(made.ok()) << "accepted " << made.value();
    EXPECT_EQ(made.error(), root.path().string() + GetParam().refusal);
    // Nothing is made in a folder that is refused.
    EXPECT_FALSE(std::filesystem::exists(root / "elsewhere/tmp"));
    if (!std::filesystem::is_symlink(root / "velmarinx")) {
        EXPECT_FALSE(std::filesystem::exists(expected));
    }
}

void set_mode(const std::filesystem::path& path, mode_t mode) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void give_away(const std::filesystem::path& path) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldersAboveIt,
    ::testing::Values(
        FolderAbove{"own_folder_open_to_all",
                    [](const std::filesystem::path& cache) { set_mode(cache / "velmarinx", 0777); },
                    "/velmarinx has mode 0777 and other users can replace what is in it"},
        FolderAbove{"own_folder_group_writable",
                    [](const std::filesystem::path& cache) { set_mode(cache / "velmarinx", 0770); },
                    "/velmarinx has mode 0770 and other users can replace what is in it"},
        FolderAbove{"own_folder_sticky_and_open_to_all",
                    [](const std::filesystem::path& cache) { set_mode(cache / "velmarinx", 01777); },
                    "/velmarinx has mode 1777 and other users can replace what is in it"},
        FolderAbove{"own_folder_readable_by_all",
                    [](const std::filesystem::path& cache) { set_mode(cache / "velmarinx", 0755); }, ""},
        FolderAbove{"own_folder_made_by_another_user",
                    [](const std::filesystem::path& cache) {
                        set_mode(cache / "velmarinx", 0777);
                        give_away(cache / "velmarinx");
                    },
                    "/velmarinx is not a folder owned by this user", true},
        FolderAbove{"own_folder_a_link",
                    [](const std::filesystem::path& cache) {
                        std::filesystem::remove(cache / "velmarinx");
                        std::filesystem::create_directory(cache / "elsewhere");
                        set_mode(cache / "elsewhere", 0700);
                        std::filesystem::create_directory_symlink(cache / "elsewhere", cache / "velmarinx");
                    },
                    "/velmarinx is a link or a file, not a folder"},
        FolderAbove{"cache_folder_open_to_all",
                    [](const std::filesystem::path& cache) { set_mode(cache, 0777); },
                    " has mode 0777 and other users can replace what is in it"},
        // As /tmp: others may make names in it, but not rename or remove ours.
        FolderAbove{"cache_folder_sticky_and_open_to_all",
                    [](const std::filesystem::path& cache) { set_mode(cache, 01777); }, ""},
        // Where each user has a group of their own, folders other programs make are often so.
        FolderAbove{"cache_folder_writable_by_the_users_own_group",
                    [](const std::filesystem::path& cache) {
                        ASSERT_EQ(::chown(cache.c_str(), ::getuid(), ::getgid()), 0);
                        set_mode(cache, 0775);
                    },
                    ""},
        FolderAbove{"cache_folder_writable_by_another_group",
                    [](const std::filesystem::path& cache) {
                        ASSERT_EQ(::chown(cache.c_str(), ::getuid(), 65534), 0);
                        set_mode(cache, 0775);
                    },
                    " has mode 0775 and other users can replace what is in it", true},
        FolderAbove{"cache_folder_of_another_user",
                    [](const std::filesystem::path& cache) { give_away(cache); },
                    " is not a folder owned by this user", true}),
    testing::ParamLabel());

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
