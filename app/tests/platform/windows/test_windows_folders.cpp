#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/windows/windows_folders.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// The local application data folder, where the portable Node.js and Git go: LOCALAPPDATA when it
// names a folder, else AppData\Local inside the profile folder (never another folder the system
// keeps elsewhere).
TEST(WindowsFolders, DataFolderIsLocalAppDataElseInsideTheProfile) {
    struct Case {
        std::string label;
        std::map<std::string, std::string> variables;
        std::optional<fs::path> data;
    };
    const std::string profile = "C:\\Users\\anna";
    for (const Case& c : {
             Case{"Set", {{"LOCALAPPDATA", "D:\\Local"}, {"USERPROFILE", profile}}, fs::path(L"D:\\Local")},
             Case{"Unset", {{"USERPROFILE", profile}}, fs::path(L"C:\\Users\\anna\\AppData\\Local")},
             Case{"Empty",
                  {{"LOCALAPPDATA", ""}, {"USERPROFILE", profile}},
                  fs::path(L"C:\\Users\\anna\\AppData\\Local")},
             Case{"NotText",
                  {{"LOCALAPPDATA", "D:\\bad \xff"}, {"USERPROFILE", profile}},
                  fs::path(L"C:\\Users\\anna\\AppData\\Local")},
         }) {
        WindowsFolders folders(std::make_shared<SnapshotEnvironment>(c.variables));
        EXPECT_EQ(folders.data_dir(), c.data) << c.label;
    }
}

}  // namespace
}  // namespace velmarinx
