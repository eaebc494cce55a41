#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/fresh_file.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

windows::UniqueHandle open_existing(const std::filesystem::path& file, DWORD access) {
    return windows::UniqueHandle(CreateFileW(file.c_str(), access,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A gateway that runs on keeps its error log open: others still read it and write it, and a
// second launch or an uninstall deletes it and, for the launch, makes it anew.
TEST(FreshFile, StaysOpenToOthersWhileWritten) {
    testing::TempDir dir;
    const std::filesystem::path log = dir.path() / "gateway.err.log";
    auto first = windows::open_fresh_file(log);
    ASSERT_TRUE(first) << first.error();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(first.value().get(), "old", 3, &written, nullptr));

    EXPECT_TRUE(open_existing(log, GENERIC_READ).valid()) << GetLastError();
    EXPECT_TRUE(open_existing(log, GENERIC_WRITE).valid()) << GetLastError();
    auto second = windows::open_fresh_file(log);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    second.value().reset();
    EXPECT_TRUE(DeleteFileW(log.c_str())) << GetLastError();
}

}  // namespace
}  // namespace velmarinx
