#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/platform_profile.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

struct NoFolders final : KnownFolders {
    std::optional<fs::path> home() const override { return std::nullopt; }
    std::optional<fs::path> data_dir() const override { return std::nullopt; }
    std::optional<fs::path> config_dir() const override { return std::nullopt; }
    Result<fs::path> private_temp_dir() const override { return Failure{"not asked for"}; }
};

// npm keeps its global commands under the roaming application data folder and its cache under the
// local one, named by the variables alone: no other folder stands in for one that is unset, empty,
// not text or relative (which would name a folder below wherever the program runs).
TEST(WindowsProfileNpmFolders, FollowAppDataAndLocalAppDataWhenUsable) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::optional<fs::path> global_commands, cache;
    };
    for (const Case& c : {
             Case{{{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"},
                   {"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}},
                  fs::path(L"C:\\Users\\u\\AppData\\Roaming\\npm"),
                  fs::path(L"C:\\Users\\u\\AppData\\Local\\npm-cache")},
             Case{{}, std::nullopt, std::nullopt},
             Case{{{"APPDATA", ""}, {"LOCALAPPDATA", ""}}, std::nullopt, std::nullopt},
             Case{{{"APPDATA", "Roaming"}, {"LOCALAPPDATA", "Local"}}, std::nullopt, std::nullopt},
             Case{
                 {{"APPDATA", "C:\\bad \xff"}, {"LOCALAPPDATA", "C:\\bad \xff"}}, std::nullopt, std::nullopt},
         }) {
        const SnapshotEnvironment environment(c.variables);
        const NpmUserFolders npm = system_platform_profile()->npm_user_folders(environment, NoFolders());
        const std::string appdata = c.variables.contains("APPDATA") ? c.variables.at("APPDATA") : "(unset)";
        EXPECT_EQ(npm.global_commands, c.global_commands) << appdata;
        EXPECT_EQ(npm.cache, c.cache) << appdata;
    }
}

}  // namespace
}  // namespace velmarinx
