#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows/registry.hpp"
#include "platform/windows/registry_path_store.hpp"

namespace velmarinx {
namespace {

// A key of the tests' own under HKCU, so the prefix's real user Path stays as it is; one per
// process, since the suites run in parallel processes that share the prefix's registry.
const std::wstring kTestRoot = L"Software\\VelmarinX tests " + std::to_wstring(GetCurrentProcessId());
const std::wstring kTestKeyName = kTestRoot + L"\\Environment";
const wchar_t* const kTestKey = kTestKeyName.c_str();

class RegistryPathStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str()); }
    RegistryPathStore store{kTestKey, kTestKey};
};

TEST_F(RegistryPathStoreTest, NothingStoredReadsAsMissing) {
    EXPECT_EQ(store.read_user_path().state, StoredPath::State::Missing);
}

// reg.exe through a pipe turns these characters into "??"; the registry API keeps them.
TEST_F(RegistryPathStoreTest, ChineseFolderAndReferencesRoundTripExactly) {
    const std::string entries = "C:\\用户\\工具;%USERPROFILE%\\bin;C:\\Program Files\\nodejs\\";
    ASSERT_TRUE(store.write_user_path(entries).ok());
    StoredPath read = store.read_user_path();
    ASSERT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, entries);
}

TEST_F(RegistryPathStoreTest, IsStoredAsAnExpandableString) {
    ASSERT_TRUE(store.write_user_path("%LOCALAPPDATA%\\Programs\\nodejs").ok());
    DWORD type = 0;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kTestKey, L"Path", RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                           nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(store.read_user_path().value, "%LOCALAPPDATA%\\Programs\\nodejs");
}

TEST_F(RegistryPathStoreTest, EmptyEntriesAreStoredEmpty) {
    ASSERT_TRUE(store.write_user_path("").ok());
    StoredPath read = store.read_user_path();
    EXPECT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, "");
}

TEST_F(RegistryPathStoreTest, AValueOfAnotherTypeIsUnreadable) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    DWORD number = 7;
    RegSetValueExW(key, L"Path", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_EQ(store.read_user_path().state, StoredPath::State::Unreadable);
}

}  // namespace
}  // namespace velmarinx
