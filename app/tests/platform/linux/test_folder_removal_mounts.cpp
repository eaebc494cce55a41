#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folder_removal.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

constexpr int kCannotMount = 77;

// In a mount namespace of its own (so nothing is mounted for anyone else, and the mounts go with
// the process), mounts a small file system at `disk` and binds `outside` (a folder of the same file
// system) at `bound`, removes `top`, and writes into `report` the removal's outcome and whether
// the canaries in both survived.
int remove_with_mounts_inside(const fs::path& top, const fs::path& disk, const fs::path& outside,
                              const fs::path& bound, const fs::path& report) {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kCannotMount;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kCannotMount;
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) return kCannotMount;
    if (::mount(outside.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0) return kCannotMount;
    std::ofstream(disk / "canary") << "alive";
    Result<void> removed = remove_folder_tree(top);
    std::ofstream out(report);
    out << (removed ? std::string("removed") : removed.error()) << "\n"
        << (fs::exists(disk / "canary") ? "disk canary kept" : "disk canary gone") << "\n"
        << (fs::exists(bound / "canary") ? "bound canary kept" : "bound canary gone") << "\n";
    return 0;
}

std::string lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::string text, line;
    while (std::getline(in, line))
        text += line + "\n";
    return text;
}

// A folder Velmarin's data or a portable tool lives in may have another file system mounted
// inside (a bind mount of the user's own files): the removal stays on its own, as
// rm --one-file-system does, and says what it left.
TEST(FolderRemovalMounts, StopsAtAnotherFileSystemAndNamesIt) {
    testing::TempDir root;
    const fs::path top = root / ".velmarin";
    const fs::path disk = top / "logs" / "disk";
    const fs::path bound = top / "bound";
    const fs::path outside = root / "outside";
    fs::create_directories(disk);
    fs::create_directories(bound);
    testing::write_file(outside / "canary", "alive");
    testing::write_file(top / "velmarin.json", "{}");
    testing::write_file(top / "logs" / "gateway.err.log", "x");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(remove_with_mounts_inside(top, disk, outside, bound, root / "report.txt"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no mount namespace to be had here";
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const std::string report = lines_of(root / "report.txt");
    EXPECT_EQ(report.rfind(std::string(kOtherFileSystemsLeft), 0), 0u) << report;
    EXPECT_NE(report.find(disk.string()), std::string::npos) << report;
    EXPECT_NE(report.find(bound.string()), std::string::npos) << report;
    EXPECT_NE(report.find("disk canary kept\nbound canary kept\n"), std::string::npos) << report;
    EXPECT_EQ(testing::read_file(outside / "canary"), "alive");
    // Everything of its own file system went; the mount points' folders stay for the mounts.
    EXPECT_FALSE(fs::exists(top / "velmarin.json"));
    EXPECT_FALSE(fs::exists(top / "logs" / "gateway.err.log"));
    EXPECT_TRUE(fs::is_directory(disk));
    EXPECT_TRUE(fs::is_directory(bound));
}

}  // namespace
}  // namespace velmarinx
