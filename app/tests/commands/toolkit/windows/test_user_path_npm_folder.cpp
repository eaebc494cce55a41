#include <gtest/gtest.h>
#include <windows.h>

#include "commands/toolkit/stored_paths.hpp"
#include "platform/os_layer.hpp"
#include "platform/windows/registry_path_store.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// A key of the suite's own under HKCU, one per process: the suites share the prefix's registry.
const std::wstring kTestRoot =
    L"Software\\VelmarinX npm folder tests " + std::to_wstring(GetCurrentProcessId());
const std::wstring kTestKey = kTestRoot + L"\\Environment";

struct StoredNpmCase {
    std::string label;
    std::string stored;  // "{profile}" stands for the profile folder, "{lower-profile}" for it lower-cased
    bool npm_appended;
};

// The installers add npm's folder for global commands to the user's Path. An entry, trimmed and
// lower-cased, is compared with the lower-cased folder, otherwise as written: one that names the folder
// through a reference ("%APPDATA%\npm", Windows' own default) or with a final backslash is not
// the folder, and the folder is appended after it (a repeated folder in the Path does no harm).
class UserPathNpmFolder : public ::testing::TestWithParam<StoredNpmCase> {
  protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str()); }

    testing::TempDir root;
    fs::path profile = root.path() / u8"O\u2019Neil \u5f20\u4e09";
};

std::string with_profile(std::string text, const std::string& profile) {
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"{profile}", profile},
          std::pair<std::string, std::string>{"{lower-profile}", lower_case(profile)}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), value);
    return text;
}

TEST_P(UserPathNpmFolder, IsComparedWithTheEntriesAsWritten) {
    const std::string profile_text = utf8_from_path(profile);
    const fs::path roaming = profile / "AppData" / "Roaming";
    fs::create_directories(roaming / "npm");
    fs::create_directories(profile / "AppData" / "Local" / "Temp");
    CommandContext context;
    context.os = make_os_layer(std::make_shared<SnapshotEnvironment>(
        std::map<std::string, std::string>{{"UserProfile", profile_text},
                                           {"APPDATA", utf8_from_path(roaming)},
                                           {"LocalAppData", utf8_from_path(profile / "AppData" / "Local")},
                                           {"TEMP", utf8_from_path(profile / "AppData" / "Local" / "Temp")},
                                           {"Path", "C:\\windows\\system32;C:\\windows"}}));
    auto store = std::make_shared<RegistryPathStore>(kTestKey, kTestKey);
    context.os.path_store = store;

    const std::string stored = with_profile(GetParam().stored, profile_text);
    ASSERT_TRUE(store->write_user_path(stored).ok());
    const std::string node = utf8_from_path(profile / "AppData" / "Local" / "Programs" / "nodejs");
    const std::string npm = utf8_from_path(roaming / "npm");
    ASSERT_TRUE(add_to_user_path(context, {node, npm}));
    EXPECT_EQ(store->read_user_path().value,
              stored + ";" + node + (GetParam().npm_appended ? ";" + npm : ""));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserPathNpmFolder,
    ::testing::Values(StoredNpmCase{"AppDataReference", "%APPDATA%\\npm", true},
                      StoredNpmCase{"ProfileReference", "%USERPROFILE%\\AppData\\Roaming\\npm", true},
                      StoredNpmCase{"FullFolderWithFinalBackslash", "{profile}\\AppData\\Roaming\\npm\\",
                                    true},
                      StoredNpmCase{"FullFolderLowerCasedWithSpaces",
                                    "C:\\Tools; {lower-profile}\\appdata\\roaming\\npm ;C:\\Other", false}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
