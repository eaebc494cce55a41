#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

#include "commands/toolkit/install_lock.hpp"
#include "platform/os_layer.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::TempDir;

// The user's folders with the cache folder, where the private folder is, at `cache`.
std::shared_ptr<const KnownFolders> folders_with_temp(const std::filesystem::path& cache) {
    return make_os_layer(std::make_shared<SnapshotEnvironment>(
                             std::map<std::string, std::string>{{"XDG_CACHE_HOME", cache.string()}}))
        .folders;
}

TEST(InstallLock, ASecondOperationWaitsForTheFirst) {
    TempDir root;
    auto folders = folders_with_temp(root.path());
    std::atomic<bool> first_done{false};
    auto first_lock = lock_install_operations(*folders);
    ASSERT_TRUE(first_lock.ok()) << first_lock.error();
    std::optional first{std::move(first_lock).value()};
    auto second = std::async(std::launch::async, [&] {
        auto held = lock_install_operations(*folders);
        return held.ok() && first_done.load();
    });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    first_done = true;
    first.reset();
    EXPECT_TRUE(second.get());
}

// Another running copy of the program locks the same file in the same user's private folder: it
// waits until this copy's operation has ended.
TEST(InstallLockFile, AnotherCopyWaitsForTheOperation) {
    TempDir root;
    auto folders = folders_with_temp(root.path());
    std::optional operation{lock_install_operations(*folders).value()};
    auto other_copy = std::async(std::launch::async, [&] {
        return lock_file(folders->private_temp_dir().value() / "install.lock").ok();
    });
    EXPECT_EQ(other_copy.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    operation.reset();
    EXPECT_TRUE(other_copy.get());
}

}  // namespace
}  // namespace velmarinx
