#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

#include "commands/install_lock.hpp"
#include "platform/os_layer.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::TempDir;

// The user's folders with TMPDIR at `tmpdir`.
std::shared_ptr<const KnownFolders> folders_with_temp(const std::filesystem::path& tmpdir) {
    return make_os_layer(std::make_shared<SnapshotEnvironment>(
                             std::map<std::string, std::string>{{"TMPDIR", tmpdir.string()}}))
        .folders;
}

struct FoldersCase {
    std::string label;
    bool private_folder_usable;
};

class InstallLock : public ::testing::TestWithParam<FoldersCase> {
  protected:
    TempDir root;
    std::shared_ptr<const KnownFolders> folders = folders_with_temp(
        GetParam().private_folder_usable ? root.path() : testing::write_executable(root.path(), "a-file"));
};

// Without a private folder for the lock file, the threads of this process still queue.
TEST_P(InstallLock, ASecondOperationWaitsForTheFirst) {
    std::atomic<bool> first_done{false};
    std::optional first{lock_install_operations(*folders)};
    auto second = std::async(std::launch::async, [&] {
        auto held = lock_install_operations(*folders);
        return first_done.load();
    });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    first_done = true;
    first.reset();
    EXPECT_TRUE(second.get());
}

INSTANTIATE_TEST_SUITE_P(Folders, InstallLock,
                         ::testing::Values(FoldersCase{"PrivateFolder", true},
                                           FoldersCase{"NoPrivateFolder", false}),
                         testing::ParamLabel());

// Another running copy of the program locks the same file in the same user's private folder: it
// waits until this copy's operation has ended.
TEST(InstallLockFile, AnotherCopyWaitsForTheOperation) {
    TempDir root;
    auto folders = folders_with_temp(root.path());
    std::optional operation{lock_install_operations(*folders)};
    auto other_copy = std::async(std::launch::async, [&] {
        return lock_file(folders->private_temp_dir().value() / "install.lock").ok();
    });
    EXPECT_EQ(other_copy.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    operation.reset();
    EXPECT_TRUE(other_copy.get());
}

}  // namespace
}  // namespace velmarinx
