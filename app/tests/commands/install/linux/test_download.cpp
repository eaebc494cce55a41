/*
 * Downloads an archive from a local mirror whose routes each misbehave in their own way, and
 * checks the file left behind, the log and progress events sent to the window, and the pauses
 * between attempts. The fixture's download method joins a real HTTP client with a recording clock
 * and a recording sink, so a test sets its options, downloads once, then reads the events back.
 * Two tables extend it: one for routes that fail all three attempts, one for things already
 * standing at the target's name. The last test checks the percent arithmetic alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/install/download.hpp"
#include "framework/outcome.hpp"
#include "platform/os_layer.hpp"
#include "support/sha256.hpp"
#include "testing/fixture_server.hpp"
#include "testing/linux/node_fixtures.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stage is the prefix of the event names: the download sends "node-install-log" and
// "node-install-progress", which the helpers below filter on.
constexpr std::string_view kStage = "node-install";

// One stand-in archive and one mirror for the whole suite.
class DownloadTest : public testing::WithNodeMirror<::testing::Test> {
  protected:
    // The route picks how the mirror behaves; the rest of the path stays the same.
    std::string url(const std::string& route) const { return mirror_->base(route) + "/v22.22.0/node.tar.xz"; }
    const testing::FixtureArchive& archive() const { return *archive_; }

    // Runs one download with the progress range 5 to 70. An empty target means the default name in
    // the temporary folder, and the path used is kept in target_ so that a test can look at the
    // file afterwards. A scale below 1 shortens the time limits.
    Outcome download(const std::string& address, double scale = 1.0, fs::path target = {}) {
        target_ = target.empty() ? dir_ / "node-installer.tar.xz" : target;
        DownloadServices services{*http_, clock_, TimeLimits{scale}};
        return outcome_of(
            download_with_progress(services, window_, {address, target_, 5, 70, kStage, largest_body_}));
    }

    // Log lines in the order they were sent, without the progress events between them. A test that
    // needs the order across both kinds has to read the window's events itself.
    std::vector<std::string> logs() const {
        std::vector<std::string> lines;
        for (const auto& [name, payload] : window_.events())
            if (name == "node-install-log") lines.push_back(payload.get<std::string>());
        return lines;
    }
    std::vector<Json> progress() const {
        std::vector<Json> events;
        for (const auto& [name, payload] : window_.events())
            if (name == "node-install-progress") events.push_back(payload);
        return events;
    }

    // What three failed attempts log, each with the same attempt error.
    static std::vector<std::string> three_failures(const std::string& address, const std::string& error) {
        // The last attempt is followed by no retry line, so the three attempts give 3 + 3 + 2 = 8
        // lines.
        return {"Downloading from " + address, "Download attempt 1 failed: " + error, "Download retry 2/3...",
                "Downloading from " + address, "Download attempt 2 failed: " + error, "Download retry 3/3...",
                "Downloading from " + address, "Download attempt 3 failed: " + error};
    }

    // Members are initialized in the order they are declared, so the folder must stay above dir_,
    // which takes its path.
    testing::TempDir temp_;
    fs::path dir_ = temp_.path();
    fs::path target_;
    // Read when download is called, so a test that wants a smaller limit sets it before that.
    std::uint64_t largest_body_ = kLargestDownload;
    // The client is given the mirror's own certificate authority, without which its HTTPS
    // certificate would not be accepted.
    std::shared_ptr<const HttpClientFactory> http_ = make_system_http_client_factory(mirror_->ca_file());
    testing::RecordingClock clock_;
    testing::RecordingSink window_;
};

TEST_F(DownloadTest, WholeArchiveMovesTheBarThroughItsRange) {
    std::string address = url("good");
    Outcome outcome = download(address);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(sha256_file_hex(target_), archive().sha256);
    EXPECT_EQ(logs(), (std::vector<std::string>{"Downloading from " + address, "Download complete: 1.2MB"}));

    auto events = progress();
    ASSERT_FALSE(events.empty());
    // Starting from 5 with a strict comparison means that the start of the range is not sent as an
    // event, and that no percent is sent twice.
    std::uint32_t last = 5;
    for (const Json& event : events) {
        EXPECT_GT(event["percent"].get<std::uint32_t>(), last);
        last = event["percent"].get<std::uint32_t>();
    }
    EXPECT_EQ(events.back(), (Json{{"message", "Downloading... 1.2MB / 1.2MB"}, {"percent", 70}}));
    // Pauses belong to retries; a first attempt that succeeds makes none.
    EXPECT_TRUE(clock_.pauses().empty());
}

TEST_F(DownloadTest, UpperCaseHtmlTypeIsNotRefused) {
    ASSERT_TRUE(download(url("html-upper")).ok());
    EXPECT_EQ(sha256_file_hex(target_), archive().sha256);
}

// Without an announced length there is no total to take a percent of, so the bar stays still while
// the file still arrives whole.
TEST_F(DownloadTest, AMissingLengthSendsNoProgress) {
    ASSERT_TRUE(download(url("no-length")).ok());
    EXPECT_EQ(sha256_file_hex(target_), archive().sha256);
    EXPECT_TRUE(progress().empty());
}

// One route that fails in the same way each time. The attempt error is the text of a single
// attempt; it appears in each failure line of the log and again at the end of the final error.
struct FailingRoute {
    std::string label;
    std::string route;
    std::string attempt_error;
    std::uint64_t largest_body = kLargestDownload;
};

class DownloadFailure : public DownloadTest, public ::testing::WithParamInterface<FailingRoute> {};

// The pauses fall between attempts, so three attempts make two, and nothing is waited for after
// the last. No partial file may stay, or a later step could take it for an archive.
TEST_P(DownloadFailure, ThreeAttemptsTwoPausesAndNoFileLeft) {
    std::string address = url(GetParam().route);
    largest_body_ = GetParam().largest_body;
    Outcome outcome = download(address);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Download failed after 3 attempts: " + GetParam().attempt_error);
    EXPECT_EQ(logs(), three_failures(address, GetParam().attempt_error));
    EXPECT_EQ(clock_.pauses(), (std::vector<std::chrono::milliseconds>{2s, 2s}));
    EXPECT_FALSE(fs::exists(target_));
}

// The numbers in the errors are the limits, not the bytes received: 2097152 is the announced
// length of the overlong body, and 4194304 is the 4 * 1024 * 1024 set by the endless row.
INSTANTIATE_TEST_SUITE_P(
    Routes, DownloadFailure,
    ::testing::Values(
        FailingRoute{"not_found", "missing", "Download failed with status: 404 Not Found"},
        FailingRoute{"html_page", "html",
                     "Server returned HTML instead of a file (content-type: text/html; charset=utf-8). The "
                     "download URL may be invalid."},
        FailingRoute{"short_body", "short",
                     "Download produced only 500000 bytes (expected at least 1 MB). The server may have "
                     "returned an error page or the transfer was truncated."},
        // A body that never ends would fill the temporary folder: it is cut at its announced
        // length, else at the largest size taken (small here, so the test stays quick).
        FailingRoute{"body_past_its_announced_length", "overlong",
                     "Download error: the body is larger than 2097152 bytes"},
        FailingRoute{"endless_body_without_a_length", "endless",
                     "Download error: the body is larger than 4194304 bytes", 4 * 1024 * 1024}),
    testing::ParamLabel());

TEST_F(DownloadTest, ABrokenFirstAttemptIsRetriedFromTheStartOfTheRange) {
    std::string address = url("drop-once");
    Outcome outcome = download(address);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(sha256_file_hex(target_), archive().sha256);

    auto lines = logs();
    // Three lines belong to the first attempt and its retry, two to the second attempt that
    // succeeds.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Downloading from " + address);
    // Only the beginning is compared, because the rest is the HTTP client's own wording of the
    // broken connection.
    EXPECT_TRUE(lines[1].starts_with("Download attempt 1 failed: Download error: ")) << lines[1];
    EXPECT_EQ(lines[2], "Download retry 2/3...");
    EXPECT_EQ(lines[3], "Downloading from " + address);
    EXPECT_EQ(lines[4], "Download complete: 1.2MB");

    // The bar went up to about half in the first attempt and starts low again in the second.
    auto events = window_.events();
    std::uint32_t before_retry = 0;
    std::optional<std::uint32_t> first_after_retry;
    // Logs and progress arrive in one ordered stream, so the retry line divides it: before_retry
    // ends as the last percent of the first attempt, and first_after_retry keeps the first one of
    // the second.
    bool retried = false;
    for (const auto& [name, payload] : events) {
        if (name == "node-install-log" && payload == Json("Download retry 2/3...")) retried = true;
        if (name != "node-install-progress") continue;
        auto percent = payload["percent"].get<std::uint32_t>();
        if (!retried)
            before_retry = percent;
        else if (!first_after_retry)
            first_after_retry = percent;
    }
    // Half of the range would be 5 + 65 / 2, about 37; asking for 30 leaves room for where exactly
    // the connection breaks.
    EXPECT_GE(before_retry, 30u);
    ASSERT_TRUE(first_after_retry.has_value());
    EXPECT_LT(*first_after_retry, before_retry);
    EXPECT_EQ(clock_.pauses(), (std::vector<std::chrono::milliseconds>{2s}));
}

TEST_F(DownloadTest, ABodyPastTheOverallLimitFailsEveryAttempt) {
    // 300 seconds scaled to 3: the drip delivers about 60 KiB in that time. Plain HTTP, so the
    // connect limit (scaled to 0.3 s) covers only the loopback connection, never a handshake.
    std::string address = mirror_->http_base("slow") + "/v22.22.0/node.tar.xz";
    // Each of the three attempts runs until its limit, so this test takes about nine seconds. The
    // pauses between them go to the recording clock.
    Outcome outcome = download(address, 0.01);
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().starts_with("Download failed after 3 attempts: Download error: "))
        << outcome.error();
    auto lines = logs();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(lines[7].starts_with("Download attempt 3 failed: Download error: ")) << lines[7];
    EXPECT_FALSE(fs::exists(target_));
}

// A refused connection is worded "Failed to connect", apart from the "Download error" of a
// transfer that breaks once the server has answered.
TEST_F(DownloadTest, NoServerGivesConnectErrors) {
    std::string address =
        "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/v22.22.0/node.tar.xz";
    Outcome outcome = download(address);
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().starts_with("Download failed after 3 attempts: Failed to connect: "))
        << outcome.error();
}

// A local error is retried like a network one: all three attempts are made and logged. The missing
// folder is reported and not created.
TEST_F(DownloadTest, ATargetInAMissingFolderFailsAfterTheHead) {
    std::string address = url("good");
    fs::path target = dir_ / "no-such-folder" / "node-installer.tar.xz";
    Outcome outcome = download(address, 1.0, target);
    std::string error = "Failed to create file " + target.string() + ": No such file or directory";
    EXPECT_EQ(outcome.error(), "Download failed after 3 attempts: " + error);
    EXPECT_EQ(logs(), three_failures(address, error));
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

// What may stand at the target's name before a download, put there by an earlier run or by
// someone else: the download lands in a file of its own, and what the name pointed at elsewhere
// (here a file in the user's home) keeps its bytes.
struct PlantedAtTarget {
    std::string label;
    // Called before the download with the target's path and a home folder that already holds
    // notes.txt.
    std::function<void(const fs::path& target, const fs::path& home)> plant;
};

class PlantedTarget : public DownloadTest, public ::testing::WithParamInterface<PlantedAtTarget> {};

TEST_P(PlantedTarget, IsReplacedNeverWrittenThrough) {
    fs::path home = dir_ / "home";
    testing::write_file(home / "notes.txt", "my notes");
    fs::path target = dir_ / "node-installer.tar.xz";
    GetParam().plant(target, home);

    Outcome outcome = download(url("good"), 1.0, target);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(testing::read_file(home / "notes.txt"), "my notes");
    // A download that followed the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(home / "new-file"));
    // symlink_status looks at the name itself; status would follow a link and report a regular
    // file even if the link were still there.
    EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
    // A count of 2 would mean that the target still shares its contents with the user's file.
    EXPECT_EQ(fs::hard_link_count(target), 1u);
    // Read and write for the owner and nothing for others, that is mode 0600, also where a file
    // stood before.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(sha256_file_hex(target), archive().sha256);
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedTarget,
                         ::testing::Values(PlantedAtTarget{"link_to_a_users_file",
                                                           [](const fs::path& target, const fs::path& home) {
                                                               fs::create_symlink(home / "notes.txt", target);
                                                           }},
                                           PlantedAtTarget{"link_to_a_file_not_there_yet",
                                                           [](const fs::path& target, const fs::path& home) {
                                                               // The link points at nothing, so an existence check
                                                               // that follows links says the target is free, while
                                                               // opening it for writing would create the file in
                                                               // the home folder.
                                                               fs::create_symlink(home / "new-file", target);
                                                           }},
                                           PlantedAtTarget{"second_name_of_a_users_file",
                                                           [](const fs::path& target, const fs::path& home) {
                                                               // A hard link looks like any regular file, so
                                                               // checking for symbolic links does not find it.
                                                               // Truncating the target in place would empty
                                                               // notes.txt as well.
                                                               fs::create_hard_link(home / "notes.txt",
                                                                                    target);
                                                           }},
                                           PlantedAtTarget{"archive_of_an_earlier_run",
                                                           [](const fs::path& target, const fs::path&) {
                                                               testing::write_file(target, "old");
                                                           }}),
                         testing::ParamLabel());

// The percent is the start plus the range's width times the share received, rounded down. For 1 of
// 30 MiB that is 5 + 65 / 30 = 7.17, so 7; for half it is 37.5, so 37; for 49 of 50 in the range 2
// to 8 it is 7.88, so 7.
TEST(DownloadPercent, FollowsTheRangeByWholeSteps) {
    const std::uint64_t mib = 1024 * 1024;
    EXPECT_EQ(download_percent(5, 70, mib, 30 * mib), 7u);
    EXPECT_EQ(download_percent(5, 70, 15 * mib, 30 * mib), 37u);
    EXPECT_EQ(download_percent(5, 70, 30 * mib, 30 * mib), 70u);
    // Twice the announced bytes give 5 + 130 = 135: the function itself does not clamp to the end
    // of the range.
    EXPECT_EQ(download_percent(2, 8, 49 * mib, 50 * mib), 7u);
    // More bytes than announced push past the end, as the arithmetic says.
    EXPECT_EQ(download_percent(5, 70, 60 * mib, 30 * mib), 135u);
}

}  // namespace
}  // namespace velmarinx
