#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/command_args.hpp"
#include "commands/install/unfinished_install.hpp"
#include "testing/linux/named_pipe.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

class UnfinishedInstall : public ::testing::Test {
  protected:
    UnfinishedInstall() : context_(testing::sandbox_context(root_.path())) {
        PortableGitRelease git;
        git.download_name = "mingit-installer.zip";
        context_.portable_git_release = git;
    }

    Json answer() {
        Outcome outcome = unfinished_install(CommandCall{context_, args_, window_});
        EXPECT_TRUE(outcome.ok()) << outcome.error();
        return outcome.ok() ? outcome.value() : Json();
    }
    fs::path mark() const { return root_ / "home/.local/share/com.dorvel.velmarinx/unfinished-install"; }
    fs::path temp() const { return testing::sandbox_private_temp(root_.path()); }

    testing::TempDir root_;
    CommandContext context_;
    CommandArgs args_;
    testing::RecordingSink window_;
};

// The mark lives as long as the install: what a later start finds is only what a program closed
// or killed mid-install left behind.
TEST_F(UnfinishedInstall, TheMarkNamesTheInstallForAsLongAsItRuns) {
    EXPECT_TRUE(answer().is_null());
    for (InstallKind kind : {InstallKind::Node, InstallKind::Velmarin}) {
        {
            UnfinishedInstallMark running(*context_.os.folders, kind);
            EXPECT_EQ(testing::read_file(mark()), install_kind_name(kind));
        }
        EXPECT_FALSE(fs::exists(mark()));
        EXPECT_FALSE(fs::exists(mark().parent_path())) << "the folder made for the mark is left";
        EXPECT_TRUE(answer().is_null());
    }
}

TEST_F(UnfinishedInstall, AMarkLeftBehindIsAnsweredAndTheDownloadsItLeftAreRemoved) {
    fs::create_directories(temp());
    fs::permissions(temp(), fs::perms::owner_all);
    for (const char* name : {"node-installer.tar.xz", "mingit-installer.zip", "install.log"})
        testing::write_file(temp() / name, "partial");
    fs::create_directories(mark().parent_path());
    testing::write_file(mark(), "velmarin");

    EXPECT_EQ(answer(), "velmarin");
    EXPECT_FALSE(fs::exists(temp() / "node-installer.tar.xz"));
    EXPECT_FALSE(fs::exists(temp() / "mingit-installer.zip"));
    EXPECT_TRUE(fs::exists(temp() / "install.log"));
    // Until the install runs again and ends, every start goes back to it.
    EXPECT_EQ(answer(), "velmarin");
}

// Another program may have put a link under the mark's name: the install writes a mark of its
// own and the file the link names stays as it was.
TEST_F(UnfinishedInstall, ALinkUnderTheMarksNameIsNeitherWrittenThroughNorRead) {
    const fs::path victim = root_ / "victim";
    testing::write_file(victim, "velmarin");
    fs::create_directories(mark().parent_path());
    fs::create_symlink(victim, mark());
    // A link is no mark, whatever the file it names holds.
    EXPECT_TRUE(answer().is_null());
    {
        UnfinishedInstallMark running(*context_.os.folders, InstallKind::Node);
        EXPECT_FALSE(fs::is_symlink(mark()));
        EXPECT_EQ(testing::read_file(mark()), "node");
        struct stat info {};
        ASSERT_EQ(::lstat(mark().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(testing::read_file(victim), "velmarin");
    EXPECT_FALSE(fs::exists(fs::symlink_status(mark())));
}

// A named pipe no writer ever opens is no mark, and is answered at once.
TEST_F(UnfinishedInstall, ANamedPipeUnderTheMarksNameIsNoMark) {
    fs::create_directories(mark().parent_path());
    testing::NamedPipe pipe(mark());
    EXPECT_TRUE(answer().is_null());
    EXPECT_FALSE(pipe.had_to_release_a_reader());
}

TEST_F(UnfinishedInstall, AMarkOfNoKnownInstallIsNone) {
    fs::create_directories(mark().parent_path());
    testing::write_file(mark(), "something else");
    EXPECT_TRUE(answer().is_null());
}

}  // namespace
}  // namespace velmarinx
