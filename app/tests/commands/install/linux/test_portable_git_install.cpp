#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/install/portable_git_install.hpp"
#include "testing/install_event_lines.hpp"
#include "testing/linux/install_fixtures.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> describe_git_events(const std::vector<std::pair<std::string, Json>>& events) {
    return testing::describe_install_events(events, "velmarin-install");
}

class PortableGitTest : public ::testing::Test {
  protected:
    // The servers are started once for the suite and their list of requests keeps growing, so a
    // test may compare counts before and after or look at the last entry, but not at the total.
    static void SetUpTestSuite() { servers_ = std::make_unique<testing::InstallServers>(); }
    static void TearDownTestSuite() { servers_.reset(); }

    void SetUp() override {
        context_ = testing::sandbox_context(root_.path(),
                                            testing::system_tools_folder(root_ / "sysbin", tools_).string());
        context_.clock = clock_;
        // The first limit is a scale for waiting times: 0.1 cuts each scaled wait to a tenth.
        context_.limits = TimeLimits{0.1};
        context_.app.resources_dir = root_ / "app";
        context_.endpoints.git_storage = servers_->registry("nowhere");
        context_.endpoints.git_release_mirror = servers_->git_storage();
        // The platform's own release is taken as the base, then name, digest and mirror path are
        // swapped for those of the fixture archive. All three must describe the same file, or the
        // download or the digest check fails.
        release_ = context_.os.profile->portable_git();
        release_.archive_name = testing::InstallServers::kGitArchiveName;
        release_.archive_sha256 = testing::shared_git_archive().sha256;
        release_.release_mirror_path = "/" + release_.archive_name;
    }

    Result<void> install() {
        // Copying the release this late lets a test change the digest after SetUp has run.
        context_.portable_git_release = release_;
        auto installed = install_portable_git(context_, window_, "velmarin-install");
        lines_ = describe_git_events(window_.events());
        return installed;
    }

    void put_old_git() { testing::write_file(git_folder() / "old-marker", "old"); }
    fs::path git_folder() const { return root_ / "home/.local/share/Programs/MinGit"; }
    fs::path temp_archive() const { return testing::sandbox_private_temp(root_.path()) / "mingit.tar.xz"; }
    std::string extracting_line() const {
        return "log Extracting MinGit to " + git_folder().string() + " ...";
    }

    static inline std::unique_ptr<testing::InstallServers> servers_;
    std::vector<std::string> tools_{"tar", "xz"};
    testing::TempDir root_;
    CommandContext context_;
    PortableGitRelease release_;
    std::shared_ptr<testing::RecordingClock> clock_ = std::make_shared<testing::RecordingClock>();
    testing::RecordingSink window_;
    std::vector<std::string> lines_;
};

TEST_F(PortableGitTest, ShippedArchiveReplacesTheOldGitWithoutAnyRequest) {
    fs::create_directories(root_ / "app/resources/git");
    // A shipped archive is looked for under resources/git in the app's resource folder, by the
    // name the release gives, so both have to match here.
    fs::copy_file(testing::shared_git_archive().file, root_ / "app/resources/git" / release_.archive_name);
    put_old_git();
    auto requests_before = servers_->requests().size();

    auto installed = install();
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(lines_, (std::vector<std::string>{"log Using bundled portable Git (offline)...",
                                                "progress 2 Extracting bundled Git...", extracting_line(),
                                                "log Portable Git installed successfully."}));
    // The list is shared by the suite, hence the comparison with the count taken before the
    // install.
    EXPECT_EQ(servers_->requests().size(), requests_before);
    EXPECT_FALSE(fs::exists(git_folder() / "old-marker"));
    EXPECT_TRUE(fs::exists(git_folder() / "cmd" / "git"));
    // Staging takes place next to the final folder and must leave nothing there once the new Git
    // has moved in.
    EXPECT_FALSE(fs::exists(git_folder().parent_path() / ".mingit-staging"));
    EXPECT_FALSE(fs::exists(temp_archive()));
    // The trailing colon proves that the cmd folder is the whole first entry of the path, so this
    // Git is found before one further along.
    EXPECT_TRUE(context_.os.environment->path().starts_with((git_folder() / "cmd").string() + ":"));
}

TEST_F(PortableGitTest, APrimaryThatFailsFallsBackToTheMirrorWithOneLine) {
    auto installed = install();
    ASSERT_TRUE(installed.ok()) << installed.error();
    ASSERT_GE(lines_.size(), 3u);
    EXPECT_EQ(lines_.front(), "progress 2 Downloading portable Git...");
    // The switch is announced once, however many attempts the primary source was given.
    EXPECT_EQ(
        std::count(lines_.begin(), lines_.end(), "log Primary download failed, trying npmmirror fallback..."),
        1);
    for (const auto& line : lines_) {
        if (line.starts_with("progress ")) {
            // "progress " is nine characters long, so the number starts at index 9, and stoi stops
            // at the space after it: "progress 2 Downloading..." gives 2.
            int percent = std::stoi(line.substr(9));
            // The caller that installs velmarin reports 10 as its next step, so staying within 2
            // to 8 keeps its progress from running backwards.
            EXPECT_TRUE(percent >= 2 && percent <= 8) << line;
        }
    }
    EXPECT_EQ(lines_.back(), "log Portable Git installed successfully.");
    EXPECT_EQ(servers_->requests().back(), "/git/" + release_.archive_name);
}

TEST_F(PortableGitTest, BothSourcesFailingEndWithTheFallbacksErrorAlone) {
    context_.endpoints.git_storage = servers_->closed();
    context_.endpoints.git_release_mirror = servers_->registry("elsewhere");
    auto installed = install();
    ASSERT_FALSE(installed.ok());
    // The text comes from the mirror's 404 alone; the refused primary is not mentioned.
    EXPECT_EQ(installed.error(),
              "Download failed after 3 attempts: Download failed with status: 404 Not Found");
}

TEST_F(PortableGitTest, ADigestMismatchLeavesTheOldGitAlone) {
    put_old_git();
    // The length is that of a SHA-256 in hexadecimal, so the value is well formed and is refused
    // for not matching the archive.
    release_.archive_sha256 = std::string(64, '0');
    auto installed = install();
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "Portable Git archive checksum mismatch: expected SHA-256 " +
                                     std::string(64, '0') + ", got " + testing::shared_git_archive().sha256 +
                                     ". The download may be corrupt or tampered with.");
    EXPECT_TRUE(fs::exists(git_folder() / "old-marker"));
    EXPECT_FALSE(fs::exists(temp_archive()));
    // The digest is compared before unpacking begins, so the line that announces the extraction
    // must not appear.
    EXPECT_EQ(std::find(lines_.begin(), lines_.end(), extracting_line()), lines_.end());
}

TEST_F(PortableGitTest, AnArchiveWithoutGitFailsAfterFiveLooksAndKeepsTheOldGit) {
    put_old_git();
    context_.endpoints.git_storage = servers_->git_storage() + "/bad";
    // The digest belongs to the archive without Git. It therefore passes the checksum, and the
    // failure comes from the later search for the program.
    release_.archive_sha256 = testing::shared_git_archive(false).sha256;
    auto installed = install();
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "MinGit extraction failed: git not found in " + git_folder().string() +
                                     ". The archive may be corrupt — please retry.");
    // Five looks have four pauses between them. Each is 80 ms under the scale of 0.1, which stands
    // for 800 ms at full scale.
    EXPECT_EQ(clock_->pauses(), (std::vector<std::chrono::milliseconds>(4, 80ms)));
    EXPECT_TRUE(fs::exists(git_folder() / "old-marker"));
    EXPECT_FALSE(fs::exists(git_folder().parent_path() / ".mingit-staging"));
}

TEST_F(PortableGitTest, WithoutTarNothingIsExtracted) {
    // SetUp has already filled the tools folder, so tar is taken out of it again; the archive
    // still downloads and the failure comes at extraction.
    fs::remove(root_ / "sysbin" / "tar");
    auto installed = install();
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "Failed to extract MinGit: tar could not be started: program not found");
    EXPECT_FALSE(fs::exists(git_folder() / "cmd"));
}

TEST_F(PortableGitTest, ASystemWithoutPortableGitAsksForAManualInstall) {
    context_.portable_git_release.reset();
    // The fixture's install() would put a release back into the context, so the installer is
    // called directly here.
    auto installed = install_portable_git(context_, window_, "velmarin-install");
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "Failed to install portable Git. Please install Git manually.");
    EXPECT_EQ(describe_git_events(window_.events()),
              std::vector<std::string>{"log No portable Git is available for linux."});
}

}  // namespace
}  // namespace velmarinx
