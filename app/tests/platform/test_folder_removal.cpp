/*
 * Builds small trees of real files, folders and symbolic links in a temporary directory, hands a
 * path to remove_folder_tree, then checks both the returned error and what is left on disk.
 * testing::error_text turns the result into text, and an empty text stands for success. Three
 * plain tests cover links, missing folders and refused paths; the table below them runs one shared
 * body over many trees. In that table a case's builder runs first, its target path is worked out
 * next, and the removal comes last, with a sentinel file in "outside" compared before and after.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/folder_removal.hpp"
#include "testing/param_label.hpp"
#include "testing/result_text.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

TEST(FolderRemoval, RemovesTheTreeButNotWhatItsLinksPointAt) {
    testing::TempDir root;
    // This is a sibling of the folder being removed, so it can only be reached from there through
    // a link. If it disappears, the removal has followed one.
    fs::path outside = root.path() / "outside";
    fs::create_directories(outside / "deep");
    std::ofstream(outside / "deep" / "keep.txt") << "keep";

    fs::path folder = root.path() / "nodejs";
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "node") << "x";
    // The error_code overloads report failure here instead of throwing, which lets a system
    // without symbolic links skip the test rather than fail it.
    std::error_code linked;
    fs::create_directory_symlink(outside, folder / "linked-folder", linked);
    // The second link is tried only after the first succeeded. Both calls share one error_code,
    // and a successful call clears it, so an unconditional second call could hide the first
    // failure.
    if (!linked) fs::create_symlink(outside / "deep" / "keep.txt", folder / "bin" / "linked-file", linked);
    if (linked) GTEST_SKIP() << "this system makes no symbolic links (Wine): " << linked.message();

    EXPECT_EQ(testing::error_text(remove_folder_tree(folder)), "");
    EXPECT_FALSE(fs::exists(folder));
    // Checks the deepest file, not just the folder: a removal that emptied the link's target but
    // left its directories would still be caught.
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep.txt"));
}

TEST(FolderRemoval, ALinkGivenAsTheFolderIsRemovedAloneAndAMissingFolderIsFine) {
    testing::TempDir root;
    fs::create_directories(root.path() / "real");
    std::ofstream(root.path() / "real" / "file") << "x";
    std::error_code linked;
    fs::create_directory_symlink(root.path() / "real", root.path() / "link", linked);
    if (linked) GTEST_SKIP() << "this system makes no symbolic links (Wine): " << linked.message();

    // The path given is itself a link to a folder. Success must mean that the link was removed,
    // while the file behind it stays reachable through "real".
    EXPECT_EQ(testing::error_text(remove_folder_tree(root.path() / "link")), "");
    EXPECT_TRUE(fs::exists(root.path() / "real" / "file"));
    // A path that does not exist counts as already removed, so callers need no existence check of
    // their own.
    EXPECT_EQ(testing::error_text(remove_folder_tree(root.path() / "never-there")), "");
}

TEST(FolderRemoval, RefusesEmptyAndRelativePaths) {
    testing::TempDir root;
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end, before root is destroyed. The checks in between are EXPECT, not ASSERT, because a
    // failed ASSERT would return and skip that step.
    fs::path here = fs::current_path();
    fs::current_path(root.path());
    // The relative path has to name a real folder. A missing one is reported as success, so only
    // an existing one shows that the refusal comes from the path being relative.
    fs::create_directories("Programs/nodejs");
    EXPECT_NE(testing::error_text(remove_folder_tree("")), "");
    EXPECT_NE(testing::error_text(remove_folder_tree("Programs/nodejs")), "");
    EXPECT_TRUE(fs::exists(root.path() / "Programs" / "nodejs"));
    fs::current_path(here);
}

// One tree to remove: `build` makes it under `root` (the folder is root/"folder"; anything meant to
// survive lies in root/"outside"), `target` names what is handed to the removal.
struct TreeCase {
    std::string label;
    std::function<void(const fs::path& root)> build;
    // A function rather than a stored path, because the temporary root is known only while the
    // test runs.
    std::function<fs::path(const fs::path& root)> target;
    bool removed;                        // the call succeeds and nothing is left at the target
    std::vector<std::string> survivors;  // paths below root that must still be there
    // When true, a filesystem_error from build skips the case instead of failing it. Cases without
    // links leave it out and get false.
    bool needs_links = false;
};

// Serves the builders as a path helper and is also passed directly as the target of most cases,
// which is why its signature matches that field.
fs::path the_folder(const fs::path& root) {
    return root / "folder";
}

void file(const fs::path& path, const std::string& content = "x") {
    // An ofstream does not create directories, so the parents must exist first or the write would
    // silently produce nothing.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

void read_only(const fs::path& path) {
    // Takes away the write bits and leaves the others alone: mode 0644 becomes 0444, and a folder
    // with 0755 becomes 0555.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

class FolderRemovalTable : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FolderRemovalTable, RemovesWhatIsInsideAndNothingElse) {
    testing::TempDir root;
    fs::create_directories(root.path() / "outside");
    file(root.path() / "outside" / "keep.txt", "keep");
    try {
        GetParam().build(root.path());
    } catch (const fs::filesystem_error& error) {
        // A failed build is excused only where links are needed. Elsewhere the exception goes on
        // and fails the test, so a broken fixture cannot pass as a skip.
        if (!GetParam().needs_links) throw;
        GTEST_SKIP() << "this system makes no symbolic links (Wine): " << error.what();
    }
    fs::path target = GetParam().target(root.path());
    // Read after build, because one case makes this file read-only on purpose. The later
    // comparison then detects a change made by the removal, not one made by the fixture.
    const fs::perms outside_mode = fs::status(root.path() / "outside" / "keep.txt").permissions();

    std::string error = testing::error_text(remove_folder_tree(target));
    if (GetParam().removed) {
        EXPECT_EQ(error, "");
        // symlink_status looks at the path itself without following it. With exists(), a link left
        // behind whose target is gone would look like a successful removal.
        EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::not_found);
    } else {
        EXPECT_NE(error, "");
    }
    for (const auto& survivor : GetParam().survivors)
        EXPECT_TRUE(fs::exists(root.path() / survivor)) << survivor;
    EXPECT_EQ(testing::read_file(root.path() / "outside" / "keep.txt"), "keep");
    EXPECT_EQ(fs::status(root.path() / "outside" / "keep.txt").permissions(), outside_mode);
    // Whatever was made read-only must not stop the temporary folder's own clean-up.
    std::error_code ignored;
    fs::permissions(root.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}

// Fields are given in declaration order: label, build, target, removed, survivors, then
// needs_links where links are made. "never_there" expects success although nothing was built,
// while "an_empty_path" expects an error and lists folder/file as a survivor, to show that the
// refusal touched nothing.
INSTANTIATE_TEST_SUITE_P(
    Trees, FolderRemovalTable,
    ::testing::Values(TreeCase{"plain_tree",
                               [](const fs::path& root) {
                                   file(the_folder(root) / "bin" / "node");
                                   file(the_folder(root) / "lib" / "node_modules" / "npm" / "package.json");
                                   // An empty folder has no file that would lead to it, so a
                                   // removal that worked from files alone would leave it behind.
                                   fs::create_directories(the_folder(root) / "empty");
                               },
                               the_folder,
                               true,
                               {"outside"}},
                      TreeCase{"read_only_file_inside",
                               [](const fs::path& root) {
                                   file(the_folder(root) / "bin" / "node");
                                   read_only(the_folder(root) / "bin" / "node");
                               },
                               the_folder,
                               true,
                               {}},
                      TreeCase{"read_only_folder_inside",
                               [](const fs::path& root) {
                                   file(the_folder(root) / "pkg" / "mod" / "file.go");
                                   read_only(the_folder(root) / "pkg" / "mod" / "file.go");
                                   // Made read-only last, since the file could not be created in
                                   // it afterwards. On POSIX, deleting an entry needs write
                                   // permission on its folder, so an unprivileged removal must
                                   // restore that permission before it can empty this one.
                                   read_only(the_folder(root) / "pkg" / "mod");
                               },
                               the_folder,
                               true,
                               {}},
                      TreeCase{"folder_link_inside_removed_as_a_link",
                               [](const fs::path& root) {
                                   file(the_folder(root) / "data.json");
                                   fs::create_directory_symlink(root / "outside",
                                                                the_folder(root) / "linked");
                               },
                               the_folder,
                               true,
                               {"outside/keep.txt"},
                               true},
                      TreeCase{"file_link_and_dangling_link_inside",
                               [](const fs::path& root) {
                                   fs::create_directories(the_folder(root) / "deep");
                                   fs::create_symlink(root / "outside" / "keep.txt",
                                                      the_folder(root) / "deep" / "keep-link");
                                   // The target does not exist, so a check that follows the link
                                   // reports nothing there. The link is still an entry, and the
                                   // folder cannot be deleted until it is gone.
                                   fs::create_symlink(root / "nowhere", the_folder(root) / "dangling");
                               },
                               the_folder,
                               true,
                               {"outside/keep.txt"},
                               true},
                      TreeCase{"link_to_a_read_only_file_outside_keeps_its_mode",
                               [](const fs::path& root) {
                                   // On POSIX, changing permissions through a link normally
                                   // changes the target. A removal that made entries writable
                                   // without regard to links would alter this file's mode, which
                                   // the test body compares.
                                   read_only(root / "outside" / "keep.txt");
                                   fs::create_directories(the_folder(root));
                                   fs::create_symlink(root / "outside" / "keep.txt",
                                                      the_folder(root) / "keep-link");
                               },
                               the_folder,
                               true,
                               {"outside/keep.txt"},
                               true},
                      TreeCase{"the_folder_itself_a_link",
                               [](const fs::path& root) {
                                   fs::create_directory_symlink(root / "outside", the_folder(root));
                               },
                               the_folder,
                               true,
                               {"outside/keep.txt"},
                               true},
                      TreeCase{"a_trailing_separator",
                               [](const fs::path& root) { file(the_folder(root) / "file"); },
                               [](const fs::path& root) { return fs::path(the_folder(root).string() + "/"); },
                               true,
                               {}},
                      TreeCase{"never_there", [](const fs::path&) {}, the_folder, true, {"outside"}},
                      TreeCase{"a_file_in_place_of_the_folder",
                               [](const fs::path& root) { file(the_folder(root)); },
                               the_folder,
                               true,
                               {}},
                      TreeCase{"an_empty_path",
                               [](const fs::path& root) { file(the_folder(root) / "file"); },
                               [](const fs::path&) { return fs::path(); },
                               false,
                               {"folder/file"}}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
