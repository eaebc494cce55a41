/*
 * Builds small zip files in a temporary folder, unpacks them with extract_zip and compares the
 * resulting files or the error text. The refusal tables place a good entry ahead of the bad one
 * and then count what is on disk, which shows that names are checked for the whole archive before
 * the first write. The last test calls entry_destination directly, to pin how a single entry name
 * becomes a relative path.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/windows_pure/zip_archive.hpp"
#include "support/utf8_path.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"
#include "testing/zip_builder.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::TempDir;
using testing::ZipItem;

// Counts files and folders at every depth, without the starting folder itself. A folder that holds
// only an empty "out" therefore gives 1.
std::size_t count_entries(const fs::path& folder) {
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

// Text that deflate cannot shrink much, longer than one read of the extractor.
std::string incompressible(std::size_t size) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string text(size, '\0');
    for (auto& c : text)
        c = static_cast<char>(random());
    return text;
}

// One archive covers the ordinary shapes together: nested folders, an empty file, a large file, a
// name with backslashes, a name outside ASCII and a folder with nothing in it.
TEST(ZipArchive, UnpacksStoredAndDeflatedFilesBelowTheDroppedTopFolder) {
    TempDir dir;
    const std::string big = incompressible(300 * 1024);
    const std::string chinese =
        "node-v22/\xe6\x96\x87\xe4\xbb\xb6/\xe8\xaf\xb4\xe6\x98\x8e.txt";  // 文件/说明.txt
    testing::write_file(dir / "a.zip",
                        make_zip({{"node-v22/", ""},
                                  {"node-v22/node.exe", "MZ program", false},
                                  {"node-v22/node_modules/npm/bin/npm-cli.js", std::string(5000, 'x')},
                                  {"node-v22/big.bin", big},
                                  {"node-v22/empty.txt", ""},
                                  {"node-v22\\backslash\\name.txt", "kept"},
                                  {chinese, "zh"},
                                  {"node-v22/folder-only/", ""}}));
    // The target folder is made before the call, as in the other tests here that unpack.
    fs::create_directories(dir / "out");

    // The 1 is how many leading name parts are dropped: node-v22/node.exe becomes node.exe
    // directly below "out".
    auto unpacked = windows::extract_zip(dir / "a.zip", dir / "out", 1);
    ASSERT_TRUE(unpacked) << unpacked.error();
    EXPECT_EQ(testing::read_file(dir / "out" / "node.exe"), "MZ program");
    EXPECT_EQ(testing::read_file(dir / "out" / "node_modules" / "npm" / "bin" / "npm-cli.js"),
              std::string(5000, 'x'));
    EXPECT_EQ(testing::read_file(dir / "out" / "big.bin"), big);
    EXPECT_EQ(testing::read_file(dir / "out" / "empty.txt"), "");
    // A backslash in an entry name separates folders just as a slash does.
    EXPECT_EQ(testing::read_file(dir / "out" / "backslash" / "name.txt"), "kept");
    // The name is converted from UTF-8 explicitly, because on Windows a path built from a plain
    // char string is read in the system code page.
    EXPECT_EQ(testing::read_file(dir.path() / "out" / path_from_utf8("\xe6\x96\x87\xe4\xbb\xb6") /
                                 path_from_utf8("\xe8\xaf\xb4\xe6\x98\x8e.txt")),
              "zh");
    EXPECT_TRUE(fs::is_directory(dir / "out" / "folder-only"));
    EXPECT_FALSE(fs::exists(dir / "out" / "node-v22"));
}

struct RefusedEntryCase {
    std::string label;
    std::string name;
};

class ZipEntryOutsideTheTarget : public ::testing::TestWithParam<RefusedEntryCase> {};

TEST_P(ZipEntryOutsideTheTarget, IsRefusedBeforeAnythingIsWritten) {
    const auto& c = GetParam();
    TempDir dir;
    // A harmless entry first: the whole archive is refused, not only the bad entry.
    testing::write_file(dir / "a.zip", make_zip({{"top/fine.txt", "fine"}, {c.name, "evil"}}));
    // The target sits one level down so that a file written beside it would land in "stage" and
    // raise the count above 1.
    fs::create_directories(dir / "stage" / "out");

    auto unpacked = windows::extract_zip(dir / "a.zip", dir / "stage" / "out", 1);
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(unpacked.error(), "refused the entry " + c.name + ": it would land outside the target folder");
    EXPECT_EQ(count_entries(dir / "stage"), 1u) << "only the empty target folder";
}

// A .. part is refused even where the result would stay inside, as in top/a/../b.txt. A colon is
// refused as well, whether it follows a drive letter or, as in the last row, introduces an
// alternate stream of a file.
INSTANTIATE_TEST_SUITE_P(Names, ZipEntryOutsideTheTarget,
                         ::testing::Values(RefusedEntryCase{"parent", "../evil.txt"},
                                           RefusedEntryCase{"parent_after_the_top", "top/../../evil.txt"},
                                           RefusedEntryCase{"parent_with_backslashes",
                                                            "top\\..\\..\\evil.txt"},
                                           RefusedEntryCase{"parent_inside", "top/a/../b.txt"},
                                           RefusedEntryCase{"absolute", "/tmp/evil.txt"},
                                           RefusedEntryCase{"absolute_backslash", "\\Windows\\evil.txt"},
                                           RefusedEntryCase{"drive", "C:\\Windows\\evil.txt"},
                                           RefusedEntryCase{"drive_relative", "C:evil.txt"},
                                           RefusedEntryCase{"unc", "\\\\server\\share\\evil.txt"},
                                           RefusedEntryCase{"stream", "top/file.txt:hidden"}),
                         testing::ParamLabel());

struct DeviceEntryCase {
    std::string label;
    std::string name;
    std::string device;  // the part the error names
};

class ZipEntryNamingADevice : public ::testing::TestWithParam<DeviceEntryCase> {};

// Written to such a name, the entry would reach the device (under Wine, COM1 reached the serial
// port) and the unpacking would pass for a success.
TEST_P(ZipEntryNamingADevice, IsRefusedBeforeAnythingIsWritten) {
    const auto& c = GetParam();
    TempDir dir;
    testing::write_file(dir / "a.zip", make_zip({{"top/fine.txt", "fine"}, {c.name, "to the device"}}));
    fs::create_directories(dir / "stage" / "out");

    auto unpacked = windows::extract_zip(dir / "a.zip", dir / "stage" / "out", 1);
    // Without a result the error can be read; had the call succeeded, ASSERT would end the test
    // here.
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(unpacked.error(),
              "refused the entry " + c.name + ": " + c.device + " is the name of a Windows device");
    EXPECT_EQ(count_entries(dir / "stage"), 1u) << "only the empty target folder";
}

// Device names match in either case, with an extension, and in a folder part as well as the last
// one. The error repeats the part as the archive spells it, so top/aux.txt reports aux.txt rather
// than AUX.
INSTANTIATE_TEST_SUITE_P(Names, ZipEntryNamingADevice,
                         ::testing::Values(DeviceEntryCase{"last_part", "top/cmd/NUL", "NUL"},
                                           DeviceEntryCase{"with_extension", "top/aux.txt", "aux.txt"},
                                           DeviceEntryCase{"serial_port", "top/COM1", "COM1"},
                                           DeviceEntryCase{"folder_part", "top/Con/readme.txt", "Con"},
                                           DeviceEntryCase{"folder_entry", "top/lpt3/", "lpt3"},
                                           DeviceEntryCase{"backslashes", "top\\usr\\prn.log", "prn.log"}),
                         testing::ParamLabel());

// The dropped part never becomes a path, so nul as the top folder does no harm. The file kept from
// it, console.txt, also shows that merely beginning with "con" does not make a device name.
TEST(ZipArchive, DeviceNameInTheDroppedTopFolderIsNeverWritten) {
    TempDir dir;
    testing::write_file(dir / "a.zip", make_zip({{"nul/", ""}, {"nul/console.txt", "kept"}}));
    fs::create_directories(dir / "out");
    auto unpacked = windows::extract_zip(dir / "a.zip", dir / "out", 1);
    ASSERT_TRUE(unpacked) << unpacked.error();
    EXPECT_EQ(testing::read_file(dir / "out" / "console.txt"), "kept");
}

TEST(ZipArchive, DamagedOrForeignArchivesFailWithTheirReason) {
    TempDir dir;
    fs::create_directories(dir / "out");
    std::string good = make_zip({{"top/a.txt", std::string(2000, 'a')}});

    std::string flipped = good;
    // A local zip header has 30 fixed bytes, followed by the 9 of the name, so the data begins at
    // offset 39 and the flipped byte is at 44. The headers stay intact, which is why the error can
    // still name the entry.
    flipped[30 + std::string("top/a.txt").size() + 5] ^= 0x55;  // inside the compressed data
    testing::write_file(dir / "flipped.zip", flipped);
    auto damaged = windows::extract_zip(dir / "flipped.zip", dir / "out", 1);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), "the entry top/a.txt is damaged");

    // A zip is read from the record at its end, which takes 22 bytes when it has no comment.
    // Cutting 30 bytes removes that record, so the archive fails as a whole instead of at one
    // entry.
    testing::write_file(dir / "cut.zip", good.substr(0, good.size() - 30));
    testing::write_file(dir / "text.zip", "not a zip at all");
    for (const char* name : {"cut.zip", "text.zip"}) {
        auto unread = windows::extract_zip(dir / name, dir / "out", 1);
        ASSERT_FALSE(unread) << name;
        EXPECT_EQ(unread.error(), "the archive is not a readable zip file") << name;
    }

    auto missing = windows::extract_zip(dir / "missing.zip", dir / "out", 1);
    ASSERT_FALSE(missing);
    // Finding the text at position 0 makes this a prefix test, and the rest of the message is left
    // open.
    EXPECT_EQ(missing.error().rfind("could not open the archive ", 0), 0u) << missing.error();
}

TEST(ZipArchive, EntryDestinationDropsTheTopFolderAndEmptyParts) {
    // The result has two layers: the outer one fails for a name that is refused, the inner one is
    // empty when nothing is left to write. The double star below opens both.
    auto at = [](const char* name, int strip) { return windows::entry_destination(name, strip); };
    EXPECT_EQ(**at("top/a/./b.txt", 1), fs::path("a") / "b.txt");
    EXPECT_EQ(**at("top//a.txt", 1), fs::path("a.txt"));
    EXPECT_EQ(**at("a.txt", 0), fs::path("a.txt"));
    // With its only part dropped, the entry is valid but has no destination, which differs from
    // the empty name further down, where the call itself fails.
    EXPECT_FALSE(at("top/", 1)->has_value());
    EXPECT_FALSE(at("top", 1)->has_value());
    EXPECT_FALSE(at("", 0));
}

}  // namespace
}  // namespace velmarinx
