#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform_profile.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

struct GivenFolders final : KnownFolders {
    std::optional<fs::path> home_folder;
    std::optional<fs::path> data_folder;

    std::optional<fs::path> home() const override { return home_folder; }
    std::optional<fs::path> data_dir() const override { return data_folder; }
    std::optional<fs::path> config_dir() const override { return std::nullopt; }
    Result<fs::path> private_temp_dir() const override { return Failure{"not asked for"}; }
};

// npm's prefix is the portable Node.js folder, so its global commands share Node.js's bin folder;
// its cache is its default in the home folder. A base that is unknown or relative gives none:
// a relative one would name a folder below wherever the program runs.
TEST(LinuxProfileNpmFolders, FollowTheDataAndHomeFoldersWhenAbsolute) {
    const SnapshotEnvironment environment({{"APPDATA", "/roaming"}, {"LOCALAPPDATA", "/local"}});
    struct Case {
        std::optional<fs::path> home, data, global_commands, cache;
    };
    for (const Case& c : {
             Case{"/home/u", "/home/u/.local/share", "/home/u/.local/share/Programs/nodejs/bin",
                  "/home/u/.npm"},
             Case{"home/u", "share", std::nullopt, std::nullopt},
             Case{std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         }) {
        GivenFolders folders;
        folders.home_folder = c.home;
        folders.data_folder = c.data;
        const NpmUserFolders npm = system_platform_profile()->npm_user_folders(environment, folders);
        EXPECT_EQ(npm.global_commands, c.global_commands) << c.data.value_or("(none)");
        EXPECT_EQ(npm.cache, c.cache) << c.home.value_or("(none)");
    }
}

}  // namespace
}  // namespace velmarinx
