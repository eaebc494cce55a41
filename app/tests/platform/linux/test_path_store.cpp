#include <gtest/gtest.h>

#include "platform/linux/environment_file_path_store.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "support/param_label.hpp"
#include "support/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

class PathStoreTest : public ::testing::Test {
  protected:
    TempDir root;
    std::shared_ptr<Environment> env = testing::sandbox_environment(root.path());
    std::shared_ptr<XdgFolders> folders = std::make_shared<XdgFolders>(env);
    std::filesystem::path machine_file = root / "etc/environment";
    EnvironmentFilePathStore store{folders, machine_file};
    std::filesystem::path user_file = root / "home/.config/environment.d/60-velmarinx.conf";
};

TEST_F(PathStoreTest, UserPathRoundTripsThroughTheSessionFile) {
    EXPECT_EQ(store.user_file(), user_file);
    EXPECT_EQ(store.read_user_path().state, StoredPath::State::Missing);

    const std::string entries = "/home/u/.local/share/Programs/nodejs/bin:/opt/\xE5\xB7\xA5\xE5\x85\xB7 x";
    ASSERT_TRUE(store.write_user_path(entries));
    EXPECT_EQ(read_file(user_file), "PATH=" + entries + ":${PATH}\n");
    auto read = store.read_user_path();
    EXPECT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, entries);

    ASSERT_TRUE(store.write_user_path(""));
    EXPECT_EQ(read_file(user_file), "PATH=${PATH}\n");
    read = store.read_user_path();
    EXPECT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, "");
}

TEST_F(PathStoreTest, CharactersTheSessionWouldExpandAreEscapedAndComeBack) {
    const std::string entries = "/opt/$HOME/a\\b/\"q\"/'s'/`c`";
    ASSERT_TRUE(store.write_user_path(entries));
    EXPECT_EQ(read_file(user_file), "PATH=/opt/\\$HOME/a\\\\b/\\\"q\\\"/\\'s\\'/\\`c\\`:${PATH}\n");
    EXPECT_EQ(store.read_user_path().value, entries);
}

TEST_F(PathStoreTest, LineBreaksAreNeverWritten) {
    ASSERT_TRUE(store.write_user_path("/keep"));
    EXPECT_FALSE(store.write_user_path("/a\nLD_PRELOAD=/tmp/x.so"));
    EXPECT_EQ(read_file(user_file), "PATH=/keep:${PATH}\n");
}

struct FileCase {
    std::string label;
    std::string content;
    StoredPath::State state;
    std::string value;
};

class UserPathFile : public PathStoreTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(UserPathFile, IsReadOnlyWhenItIsOurs) {
    write_file(user_file, GetParam().content);
    auto read = store.read_user_path();
    EXPECT_EQ(read.state, GetParam().state);
    EXPECT_EQ(read.value, GetParam().value);
}

using State = StoredPath::State;
INSTANTIATE_TEST_SUITE_P(
    Table, UserPathFile,
    ::testing::Values(FileCase{"Ours", "PATH=/a:/b:${PATH}\n", State::Present, "/a:/b"},
                      FileCase{"CommentsAndOtherLines", "# note\nFOO=1\nPATH=/a:${PATH}\n", State::Present,
                               "/a"},
                      FileCase{"NoPathLine", "FOO=1\n", State::Missing, ""},
                      FileCase{"Empty", "", State::Missing, ""},
                      FileCase{"NotInheriting", "PATH=/a:/b\n", State::Unreadable, ""},
                      FileCase{"InheritingFirst", "PATH=${PATH}:/a\n", State::Unreadable, ""},
                      FileCase{"UnescapedDollar", "PATH=$HOME/bin:${PATH}\n", State::Unreadable, ""},
                      FileCase{"InvalidUtf8", "PATH=/a\xFF:${PATH}\n", State::Unreadable, ""}),
    testing::ParamLabel());

TEST_F(PathStoreTest, UnreadableFileIsReportedSo) {
    std::filesystem::create_directories(user_file);  // a folder where the file should be
    EXPECT_EQ(store.read_user_path().state, StoredPath::State::Unreadable);
    EXPECT_FALSE(store.write_user_path("/a"));
}

TEST_F(PathStoreTest, ALinkedSessionFileStaysALink) {
    // As a dotfile manager leaves it: the file lives elsewhere and environment.d holds a link.
    std::filesystem::path kept = root / "dotfiles/60-velmarinx.conf";
    write_file(kept, "PATH=/old:${PATH}\n");
    std::filesystem::create_directories(user_file.parent_path());
    std::filesystem::create_symlink(kept, user_file);

    ASSERT_TRUE(store.write_user_path("/new"));
    EXPECT_TRUE(std::filesystem::is_symlink(user_file));
    EXPECT_EQ(read_file(kept), "PATH=/new:${PATH}\n");
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0644));
}

TEST_F(PathStoreTest, MachinePathIsThePathLineOfTheEnvironmentFile) {
    EXPECT_EQ(store.read_machine_path().state, StoredPath::State::Missing);
    write_file(machine_file, "LANG=C\nPATH=\"/usr/local/bin:/usr/bin\"\n");
    auto read = store.read_machine_path();
    EXPECT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, "/usr/local/bin:/usr/bin");
    write_file(machine_file, "PATH=/sbin:/bin\n");
    EXPECT_EQ(store.read_machine_path().value, "/sbin:/bin");
}

}  // namespace
}  // namespace velmarinx
