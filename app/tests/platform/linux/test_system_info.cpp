#include <gtest/gtest.h>

#include "platform/linux/system_info_parsers.hpp"
#include "platform/system_info.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

struct OsReleaseCase {
    std::string label;
    std::string text;
    std::optional<std::string> pretty_name;
};

class OsRelease : public ::testing::TestWithParam<OsReleaseCase> {};

TEST_P(OsRelease, ReadsPrettyName) {
    EXPECT_EQ(pretty_name_from_os_release(GetParam().text), GetParam().pretty_name);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OsRelease,
    ::testing::Values(
        OsReleaseCase{
            "debian",
            "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
            "Debian GNU/Linux 12 (bookworm)"},
        OsReleaseCase{"unquoted", "NAME=Arch\nPRETTY_NAME=Arch Linux\n", "Arch Linux"},
        OsReleaseCase{"single_quotes", "PRETTY_NAME='My OS 1'\r\n", "My OS 1"},
        OsReleaseCase{"escaped_quote", "PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
        OsReleaseCase{"not_a_prefix_match", "XPRETTY_NAME=\"no\"\n", std::nullopt},
        OsReleaseCase{"empty_value", "PRETTY_NAME=\"\"\n", std::nullopt},
        OsReleaseCase{"missing", "NAME=Debian\n", std::nullopt},
        // A Latin-1 byte: the name goes into a JSON answer, which takes UTF-8 only.
        OsReleaseCase{"ill_formed_utf8", "PRETTY_NAME=\"Caf\xe9 OS\"\n", "Caf\xEF\xBF\xBD OS"}),
    testing::ParamLabel());

TEST(Mounts, ListsMountPointsInOrderDecodedOnceEach) {
    const std::string table =
        "proc /proc proc rw,nosuid 0 0\n"
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sdb1 /media/My\\040Disk ext4 rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sdc1 /tmp ext4 rw 0 0\n"
        "\n";
    EXPECT_EQ(mount_points_from_mounts(table),
              (std::vector<std::string>{"/proc", "/", "/media/My Disk", "/tmp"}));
}

// The kernel escapes only space, tab, line feed and backslash in a mount point; other control
// characters stand as they are and belong to the folder's name.
TEST(Mounts, KeepsControlCharactersTheKernelLeavesUnescaped) {
    const std::string table =
        "/dev/sdb1 /media/usb\vdisk ext4 rw 0 0\n"
        "/dev/sdc1 /media/form\ffeed vfat rw 0 0\n"
        "/dev/sdd1 /media/return\r ext4 rw 0 0\n"
        "/dev/sde1 /media/usb ext4 rw 0 0\n";
    EXPECT_EQ(
        mount_points_from_mounts(table),
        (std::vector<std::string>{"/media/usb\vdisk", "/media/form\ffeed", "/media/return\r", "/media/usb"}));
}

TEST(SystemInfo, ThisMachineHasAVersionAndARootDisk) {
    auto info = make_system_info();
    EXPECT_TRUE(info->os_version().has_value());
    auto disks = info->disks();
    auto root =
        std::find_if(disks.begin(), disks.end(), [](const DiskInfo& d) { return d.mount_point == "/"; });
    ASSERT_NE(root, disks.end());
    EXPECT_GT(root->total_bytes, 0u);
    EXPECT_LE(root->available_bytes, root->total_bytes);
    for (const auto& d : disks)
        EXPECT_GT(d.total_bytes, 0u) << d.mount_point;
}

// One folder is asked about alone; a folder that is no mount point is no disk, even though
// statvfs would answer for the file system holding it.
TEST(SystemInfo, AsksAboutOneMountPoint) {
    auto info = make_system_info();
    auto root = info->disk("/");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->mount_point, "/");
    EXPECT_GT(root->total_bytes, 0u);
    testing::TempDir folder;
    EXPECT_FALSE(info->disk(folder.path().string()).has_value());
    EXPECT_FALSE(info->disk("").has_value());
}

}  // namespace
}  // namespace velmarinx
