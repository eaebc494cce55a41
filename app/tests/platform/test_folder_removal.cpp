#include <gtest/gtest.h>

#include <fstream>

#include "platform/folder_removal.hpp"
#include "support/result_text.hpp"
#include "support/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

TEST(FolderRemoval, RemovesTheTreeButNotWhatItsLinksPointAt) {
    testing::TempDir root;
    fs::path outside = root.path() / "outside";
    fs::create_directories(outside / "deep");
    std::ofstream(outside / "deep" / "keep.txt") << "keep";

    fs::path folder = root.path() / "nodejs";
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "node") << "x";
    std::error_code linked;
    fs::create_directory_symlink(outside, folder / "linked-folder", linked);
    if (!linked) fs::create_symlink(outside / "deep" / "keep.txt", folder / "bin" / "linked-file", linked);
    if (linked) GTEST_SKIP() << "this system makes no symbolic links (Wine): " << linked.message();

    EXPECT_EQ(testing::error_text(remove_folder_tree(folder)), "");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep.txt"));
}

TEST(FolderRemoval, ALinkGivenAsTheFolderIsRemovedAloneAndAMissingFolderIsFine) {
    testing::TempDir root;
    fs::create_directories(root.path() / "real");
    std::ofstream(root.path() / "real" / "file") << "x";
    std::error_code linked;
    fs::create_directory_symlink(root.path() / "real", root.path() / "link", linked);
    if (linked) GTEST_SKIP() << "this system makes no symbolic links (Wine): " << linked.message();

    EXPECT_EQ(testing::error_text(remove_folder_tree(root.path() / "link")), "");
    EXPECT_TRUE(fs::exists(root.path() / "real" / "file"));
    EXPECT_EQ(testing::error_text(remove_folder_tree(root.path() / "never-there")), "");
}

TEST(FolderRemoval, RefusesEmptyAndRelativePaths) {
    testing::TempDir root;
    fs::path here = fs::current_path();
    fs::current_path(root.path());
    fs::create_directories("Programs/nodejs");
    EXPECT_NE(testing::error_text(remove_folder_tree("")), "");
    EXPECT_NE(testing::error_text(remove_folder_tree("Programs/nodejs")), "");
    EXPECT_TRUE(fs::exists(root.path() / "Programs" / "nodejs"));
    fs::current_path(here);
}

}  // namespace
}  // namespace velmarinx
