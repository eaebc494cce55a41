/*
 * Runs install_node on Linux against a temporary root and checks where the archive comes from, how
 * it is unpacked and swapped in, and what remains after a failure. SetUp builds a sandboxed
 * context; a test then ships an archive, plants older installs or changes the environment, and
 * only after that calls install(), which reads all of it. Results are read from the returned
 * Outcome, from the events gathered in window_ and from the folders on disk. Parameterized suites
 * derive from the same fixture and repeat one scenario over a table of cases.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_args.hpp"
#include "commands/install/node_install.hpp"
#include "commands/toolkit/tool_version.hpp"
#include "platform/os_layer.hpp"
#include "support/sha256.hpp"
#include "testing/install_event_lines.hpp"
#include "testing/linux/node_fixtures.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One good archive, one without bin/node, and a mirror, shared by the suite.
struct NodeInstallFixtures {
    testing::FixtureArchive archive = testing::shared_node_archive();
    testing::FixtureArchive without_node = testing::shared_node_archive(testing::ArchiveKind::WithoutNode);
    // Built from `archive`, so it must stay declared below it: members are initialised in
    // declaration order.
    testing::NodeMirror mirror{archive.file};
};

// An event as the test compares it: "progress 75 Extracting Node.js..." or "log Some line".
std::vector<std::string> describe_node_events(const std::vector<std::pair<std::string, Json>>& events) {
    return testing::describe_install_events(events, "node-install");
}

// GoogleTest makes a new object of this class for every test, so the root, clock, context and
// event window start fresh. Only fixtures_ is shared, and the mirror in it keeps the requests of
// earlier tests.
class NodeInstallTest : public ::testing::Test {
  protected:
    // GoogleTest calls this once per suite, derived fixtures included, so a parameterized suite
    // builds its own set after the previous suite has reset the pointer.
    static void SetUpTestSuite() { fixtures_ = std::make_unique<NodeInstallFixtures>(); }
    static void TearDownTestSuite() { fixtures_.reset(); }

    void SetUp() override {
        // The children see only the tools a test puts in `sysbin`: no system-wide node or npm.
        for (const char* tool : {"tar", "xz"})
            fs::create_symlink(fs::path("/usr/bin") / tool, sysbin_ / tool);
        context_ = std::make_unique<CommandContext>(testing::sandbox_context(root_.path(), sysbin_.string()));
        context_->clock = clock_;
        context_->http = make_system_http_client_factory(fixtures_->mirror.ca_file());
        // Limits as in production: the clock only records pauses, and no test reaches a limit.
        context_->limits = TimeLimits{1.0};
        // Nothing lies in this folder until ship() puts an archive there, so by default the direct
        // route has to download.
        context_->app.resources_dir = root_ / "app";
        // The digest of the good archive. A download has to match it, while the extraction tests
        // ship other archives under this same value and count on them reaching tar.
        context_->node_archive_sha256 = fixtures_->archive.sha256;
    }

    // Runs one whole installation and returns when it is over. Tests that ship an archive can pass
    // an empty mirror because no request is made. An empty method takes the direct route. Events
    // are added to window_, so two calls in one test leave both lists there.
    Outcome install(const std::string& mirror, const std::string& method = "") {
        CommandArgs args;
        args.set("mirror", mirror);
        args.set("method", method);
        return install_node(CommandCall{*context_, args, window_});
    }

    // Puts an archive where the installer looks for a bundled one, which makes it skip the
    // download. The file name carries version and platform and has to match what the installer
    // expects. copy_file refuses to overwrite, so a test can call this once.
    void ship(const fs::path& archive) {
        fs::path shipped = root_ / "app" / "resources" / "node" / "node-v22.22.0-linux-x64.tar.xz";
        fs::create_directories(shipped.parent_path());
        fs::copy_file(archive, shipped);
    }

    fs::path node_folder() const { return root_ / "home/.local/share/Programs/nodejs"; }
    // Staging and retired folders are siblings of the final one, which keeps the swap a matter of
    // renames within one parent folder.
    fs::path staging_folder() const { return node_folder().parent_path() / ".nodejs-staging"; }
    fs::path retired_folder() const { return node_folder().parent_path() / ".nodejs-retired"; }
    // The working copy of the archive. A bundled archive is copied here and a downloaded one is
    // written here, and it has to be gone after a success as well as after a digest mismatch.
    fs::path temp_archive() const {
        return testing::sandbox_private_temp(root_.path()) / "node-installer.tar.xz";
    }

    // An earlier install, marked so a test can tell whether it survived.
    void put_old_install() { put_install(node_folder(), "old"); }
    // A runnable Node.js in `folder`, marked so a test can tell which one ended up where.
    static void put_install(const fs::path& folder, const std::string& marker) {
        // The stub prints v20.0.0 whatever its arguments are; old_install_intact() looks for that
        // text in the file.
        testing::write_tool(folder / "bin", "node", "echo v20.0.0\n");
        testing::write_file(folder / (marker + "-marker"), marker);
    }
    // An older Node.js that answers from a folder of the search path ahead of the process PATH.
    void put_older_node_on_the_search_path() {
        // The three versions differ on purpose: v18.0.0 here, v20.0.0 from put_install() and
        // v22.22.0 from the archive, so a version in a result tells which node answered.
        testing::write_tool(root_ / "home/.volta/bin", "node", "echo v18.0.0\n");
    }
    // The same context over an environment with `variables` added, as a user's login can set them.
    void add_to_environment(const std::map<std::string, std::string>& variables) {
        // Starts from the sandbox's own variables, so its home and PATH stay in force; an added
        // variable replaces one of the same name. Call this before install().
        auto snapshot = context_->os.environment->snapshot();
        for (const auto& [name, value] : variables)
            snapshot[name] = value;
        // make_os_layer() builds a complete new layer, so the sandbox's browser is set aside here
        // and put back afterwards. Without this the context would end up with the browser of the
        // new layer.
        auto browser = context_->os.browser;
        context_->os =
            make_os_layer(std::make_shared<SnapshotEnvironment>(snapshot), root_ / "etc/environment");
        context_->os.browser = browser;
    }
    // Needs both signs: the marker shows that the folder is still the old one, and the version
    // text shows that bin/node was not overwritten inside it.
    bool old_install_intact() const {
        return fs::exists(node_folder() / "old-marker") &&
               testing::read_file(node_folder() / "bin" / "node").find("v20.0.0") != std::string::npos;
    }

    static inline std::unique_ptr<NodeInstallFixtures> fixtures_;
    testing::TempDir root_;
    // Made by the initialiser so that the folder exists before SetUp places links in it. It reads
    // root_, which therefore has to stay declared above.
    fs::path sysbin_ = [this] {
        fs::create_directories(root_ / "sysbin");
        return root_ / "sysbin";
    }();
    // Held here by its concrete type as well as by the context, so that a test can read the
    // recorded pauses after the install.
    std::shared_ptr<testing::RecordingClock> clock_ = std::make_shared<testing::RecordingClock>();
    std::unique_ptr<CommandContext> context_;
    testing::RecordingSink window_;
};

// The six closing events of a successful direct install. They are the same for a shipped and a
// downloaded archive, so both tests compare against this one list.
const std::vector<std::string> kAfterExtraction = {
    "progress 75 Extracting Node.js...",          "log Extracting portable Node.js (no admin required)...",
    "progress 90 Verifying Node.js...",           "log Verifying Node.js installation...",
    "log Node.js and npm verified successfully.", "progress 100 Node.js installed successfully!",
};

// Both an old install and a working mirror are present, so this covers the replacement of an
// existing folder and shows that the bundled archive is preferred even when a download would
// succeed.
TEST_F(NodeInstallTest, ShippedArchiveInstallsWithoutAnyRequest) {
    ship(fixtures_->archive.file);
    put_old_install();
    // The mirror is shared with other tests, so its request count is compared with this earlier
    // value and not with zero.
    auto requests_before = fixtures_->mirror.requests().size();

    Outcome outcome = install(fixtures_->mirror.base("good"));
    ASSERT_TRUE(outcome.ok()) << outcome.error();

    std::vector<std::string> expected = {
        "progress 0 Starting Node.js installation...",
        "progress 5 Preparing direct installation...",
        "log Using bundled Node.js (offline)...",
        "progress 10 Copying bundled Node.js...",
    };
    expected.insert(expected.end(), kAfterExtraction.begin(), kAfterExtraction.end());
    EXPECT_EQ(describe_node_events(window_.events()), expected);
    EXPECT_EQ(fixtures_->mirror.requests().size(), requests_before);

    // The new Node.js replaced the old one, and nothing of the work folders is left.
    EXPECT_FALSE(fs::exists(node_folder() / "old-marker"));
    EXPECT_NE(testing::read_file(node_folder() / "bin" / "node").find("v22.22.0"), std::string::npos);
    EXPECT_FALSE(fs::exists(node_folder().parent_path() / ".nodejs-staging"));
    EXPECT_FALSE(fs::exists(node_folder().parent_path() / ".nodejs-retired"));
    EXPECT_FALSE(fs::exists(temp_archive()));

    // Its bin folder leads the PATH and is in the user's stored Path.
    std::string bin = (node_folder() / "bin").string();
    // The colon makes the match cover a whole first entry; without it, a longer folder name
    // beginning with the same text would pass too.
    EXPECT_TRUE(context_->os.environment->path().starts_with(bin + ":")) << context_->os.environment->path();
    EXPECT_NE(testing::read_file(root_ / "home/.config/environment.d/60-velmarinx.conf").find(bin),
              std::string::npos);
}

// Failing to store the user's Path must neither fail the install nor show up as an event, and the
// running process still gets the bin folder at the front of its PATH.
TEST_F(NodeInstallTest, AUserPathThatCannotBeWrittenIsNotLookedAt) {
    ship(fixtures_->archive.file);
    fs::create_directories(root_ / "home/.config/environment.d/60-velmarinx.conf");  // a folder in its place

    Outcome outcome = install("");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    std::string bin = (node_folder() / "bin").string();
    auto lines = describe_node_events(window_.events());
    // The install goes on as after a written Path: extraction, then straight to the verification.
    auto verifying = std::find(lines.begin(), lines.end(), "progress 90 Verifying Node.js...");
    // Guards the step back in the next line. It also stops on an empty list, where find() returns
    // end(), which then equals begin().
    ASSERT_NE(verifying, lines.begin());
    EXPECT_EQ(*(verifying - 1), "log Extracting portable Node.js (no admin required)...");
    EXPECT_TRUE(context_->os.environment->path().starts_with(bin + ":"));
}

TEST_F(NodeInstallTest, TwoInstallsAtOnceRunOneAfterTheOther) {
    ship(fixtures_->archive.file);
    // std::launch::async forces a second thread. With the default policy the call could be
    // deferred until get(), after the first install has finished, and the two would not compete at
    // all.
    auto second = std::async(std::launch::async, [&] { return install("").ok(); });
    EXPECT_TRUE(install("").ok());
    EXPECT_TRUE(second.get());

    // One window saw both: the events of one install never come between those of the other.
    auto lines = describe_node_events(window_.events());
    // Both installs send the same list, so the two halves must be equal. A bundled run has 4
    // opening and 6 closing events: two runs give 20 lines, half is 10, and lines[9] is the last
    // event of whichever install went first.
    ASSERT_EQ(lines.size() % 2, 0u);
    std::size_t half = lines.size() / 2;
    EXPECT_EQ(lines[half - 1], "progress 100 Node.js installed successfully!");
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(half)),
              std::vector<std::string>(lines.begin() + static_cast<long>(half), lines.end()));
    EXPECT_TRUE(fs::exists(node_folder() / "bin" / "node"));
}

TEST_F(NodeInstallTest, DownloadedArchiveReportsEveryStepInOrder) {
    // Slashes at the end of the mirror address have to be dropped: the expected URL has a single
    // slash before the version, and so does the path the mirror records.
    std::string base = fixtures_->mirror.base("good") + "//";
    std::string url = fixtures_->mirror.base("good") + "/v22.22.0/node-v22.22.0-linux-x64.tar.xz";
    Outcome outcome = install(base);
    ASSERT_TRUE(outcome.ok()) << outcome.error();

    auto lines = describe_node_events(window_.events());
    std::vector<std::string> head = {
        "progress 0 Starting Node.js installation...",
        "progress 5 Preparing direct installation...",
        "log Node.js download URL: " + url,
        "log Downloading from " + url,
    };
    // More than 4 + 6 + 1 = 11 lines means at least one progress line between the opening events
    // and the closing download line. With exactly 12 lines, tail_start is index 6, the closing
    // line index 5 and the 70 percent line index 4, so the iterators below stay in range.
    ASSERT_GT(lines.size(), head.size() + kAfterExtraction.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), head);
    // Then the download's progress, rising within 5 to 70, and its closing line.
    auto tail_start = lines.end() - static_cast<long>(kAfterExtraction.size());
    EXPECT_EQ(std::vector<std::string>(tail_start, lines.end()), kAfterExtraction);
    EXPECT_EQ(*(tail_start - 1), "log Download complete: 1.2MB");
    EXPECT_EQ(*(tail_start - 2), "progress 70 Downloading... 1.2MB / 1.2MB");
    // Covers what lies between the four opening lines and the closing download line. Any other
    // event in that stretch, such as a log line, fails here.
    for (auto it = lines.begin() + 4; it != tail_start - 1; ++it)
        EXPECT_TRUE(it->starts_with("progress ") && it->find(" Downloading... ") != std::string::npos) << *it;

    EXPECT_EQ(fixtures_->mirror.requests().back(), "/node/good/v22.22.0/node-v22.22.0-linux-x64.tar.xz");
    EXPECT_TRUE(fs::exists(node_folder() / "bin" / "node"));
    EXPECT_FALSE(fs::exists(temp_archive()));
}

TEST_F(NodeInstallTest, DigestMismatchKeepsTheOldInstall) {
    put_old_install();
    // A well-formed digest of 64 hex digits that does not belong to the mirror's archive, so the
    // download completes and the install fails at the comparison. Nothing is shipped here, as the
    // test needs the download route.
    context_->node_archive_sha256 = std::string(64, '0');
    Outcome outcome = install(fixtures_->mirror.base("good"));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Node.js archive checksum mismatch: expected SHA-256 " + std::string(64, '0') +
                                   ", got " + fixtures_->archive.sha256 +
                                   ". The download may be corrupt or tampered with.");
    EXPECT_TRUE(old_install_intact());
    EXPECT_FALSE(fs::exists(temp_archive()));
    // Progress 75 announces the extraction. Its absence shows that the digest is compared before
    // tar gets the file.
    for (const auto& line : describe_node_events(window_.events()))
        EXPECT_FALSE(line.starts_with("progress 75")) << line;
}

struct FailedExtraction {
    std::string label;
    // When false, the link to tar is taken out of sysbin_, so the installer has no tar to start.
    bool tar_on_path;
    // Not used when corrupt_archive is set, since a file of plain letters is shipped in its place.
    testing::ArchiveKind archive;
    bool corrupt_archive;
    // Only the start is compared, because tar's own wording follows "Output: ". "{node}" stands
    // for the node folder, whose path is not known until the test has its temporary root.
    std::string error_start;
};

class NodeExtractionFailure : public NodeInstallTest,
                              public ::testing::WithParamInterface<FailedExtraction> {};

TEST_P(NodeExtractionFailure, KeepsTheOldInstallAndLeavesNoStaging) {
    const auto& param = GetParam();
    // Removes the link in sysbin_ and leaves the system's tar alone.
    if (!param.tar_on_path) fs::remove(sysbin_ / "tar");
    if (param.corrupt_archive) {
        // 2 * 1024 * 1024 = 2097152 bytes of the letter x. This has no xz header, so decompression
        // fails and tar exits with status 2.
        testing::write_file(root_ / "corrupt.tar.xz", std::string(2 * 1024 * 1024, 'x'));
        ship(root_ / "corrupt.tar.xz");
    } else {
        ship(testing::shared_node_archive(param.archive).file);
    }
    put_old_install();
    // Only what was unpacked counts: a node that answers elsewhere must not make any of these pass.
    put_older_node_on_the_search_path();

    Outcome outcome = install(fixtures_->mirror.base("good"));
    ASSERT_FALSE(outcome.ok());
    std::string staging = staging_folder().string();
    std::string expected = param.error_start;
    // Replaces the 6 characters of "{node}". One replacement is enough, as no message in the table
    // holds it twice. The message names the final folder even though unpacking happens in staging.
    if (auto at = expected.find("{node}"); at != std::string::npos)
        expected.replace(at, 6, node_folder().string());
    EXPECT_TRUE(outcome.error().starts_with(expected)) << outcome.error();
    EXPECT_TRUE(old_install_intact());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(retired_folder()));
    // The failure has to come before the verification step is announced.
    EXPECT_NE(describe_node_events(window_.events()).back(), "progress 90 Verifying Node.js...");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeExtractionFailure,
    ::testing::Values(
        FailedExtraction{"tar_cannot_start", false, testing::ArchiveKind::Good, false,
                         "Failed to extract Node.js: tar could not be started: program not found"},
        FailedExtraction{"damaged_archive", true, testing::ArchiveKind::Good, true,
                         "Process exited with status: exit code: 2. Output: "},
        FailedExtraction{
            "archive_without_node", true, testing::ArchiveKind::WithoutNode, false,
            "Node.js extraction failed: bin/node not found in {node}. The archive may be corrupt "
            "— please retry."},
        FailedExtraction{"node_that_does_not_run", true, testing::ArchiveKind::BrokenNode, false,
                         "Node.js extraction failed: bin/node in {node} does not run (Exec format error). "
                         "The archive may be corrupt — please retry."},
        FailedExtraction{"entry_leaving_the_folder", true, testing::ArchiveKind::EscapingEntry, false,
                         "Process exited with status: exit code: 2. Output: "}),
    testing::ParamLabel());

TEST_F(NodeInstallTest, TheInstalledNodeAnswersBeforeAnOlderOneElsewhere) {
    ship(fixtures_->archive.file);
    put_older_node_on_the_search_path();
    ASSERT_TRUE(install("").ok());
    // The lookup goes through the same context after the install, so getting v22.22.0 and not
    // v18.0.0 shows that the new folder also comes first for later commands.
    EXPECT_EQ(tool_version(*context_, "node"), "v22.22.0");
}

TEST_F(NodeInstallTest, AFailedVerificationPutsTheOldInstallBack) {
    // This archive has a node but no npm, so it gets through the extraction checks and fails at
    // the verification. That makes it the case for undoing a swap, where the old install has to
    // come back from the retired folder.
    ship(testing::shared_node_archive(testing::ArchiveKind::WithoutNpm).file);
    put_old_install();
    Outcome outcome = install("");
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "Node.js or npm is not available after installation. Please restart the app and try again.");
    EXPECT_TRUE(old_install_intact());
    EXPECT_FALSE(fs::exists(staging_folder()));
    EXPECT_FALSE(fs::exists(retired_folder()));
}

// The folders an install that was cut short (the program closed or killed) can leave, in any
// step: unpacking, between the renames of the swap, verifying, putting the old one back.
struct Leftovers {
    std::string label;
    // The three flags say which folders hold a marked install before the next run: the final one,
    // staging and retired.
    bool current;
    bool staging;
    bool retired;
};

class InterruptedInstall : public NodeInstallTest, public ::testing::WithParamInterface<Leftovers> {};

// The install is made to fail on its digest, so the folders found afterwards are the work of the
// recovery and not of a successful swap. Recovery therefore has to happen before the archive is
// checked.
TEST_P(InterruptedInstall, IsRecoveredByTheNextInstallEvenWhenThatOneFails) {
    const auto& leftovers = GetParam();
    if (leftovers.current) put_install(node_folder(), "current");
    if (leftovers.staging) put_install(staging_folder(), "staging");
    if (leftovers.retired) put_install(retired_folder(), "retired");
    context_->node_archive_sha256 = std::string(64, '0');  // the next install fails before unpacking

    ASSERT_FALSE(install(fixtures_->mirror.base("good")).ok());
    // A retired folder is the only Node.js left when there is no current one: it is put back.
    if (leftovers.current)
        EXPECT_TRUE(fs::exists(node_folder() / "current-marker"));
    else if (leftovers.retired)
        EXPECT_TRUE(fs::exists(node_folder() / "retired-marker"));
    else
        EXPECT_FALSE(fs::exists(node_folder()));
    EXPECT_FALSE(fs::exists(staging_folder()));
    EXPECT_FALSE(fs::exists(retired_folder()));
}

// In "between_two_renames" there is no current folder, so the retired one is moved back and
// staging is deleted, not promoted, since it was not verified. In "while_verifying" both current
// and retired exist; the current one stays and the retired one is removed.
INSTANTIATE_TEST_SUITE_P(Cases, InterruptedInstall,
                         ::testing::Values(Leftovers{"while_unpacking", true, true, false},
                                           Leftovers{"while_unpacking_the_first", false, true, false},
                                           // of the swap, or of putting the old one back
                                           Leftovers{"between_two_renames", false, true, true},
                                           Leftovers{"while_verifying", true, false, true}),
                         testing::ParamLabel());

// Variables that change what tar and xz do, as a user's login may set them, and an archive whose
// entries are another user's and writable by everyone.
struct ExtractionSettings {
    std::string label;
    // Added over the sandbox's environment; left empty where only the archive is unusual.
    std::map<std::string, std::string> variables;
    testing::ArchiveKind archive;
};

class UnpackingIgnores : public NodeInstallTest, public ::testing::WithParamInterface<ExtractionSettings> {
  protected:
    void SetUp() override {
        NodeInstallTest::SetUp();
        // Fixes the mask so that unpacked modes do not depend on the shell that started the tests:
        // under 022 a file asked for with 0666 gets 0644. The old value is kept because the mask
        // belongs to the whole process.
        old_umask_ = ::umask(022);
    }
    // GoogleTest runs this even after a failed ASSERT, so the changed mask does not carry over
    // into later tests.
    void TearDown() override { ::umask(old_umask_); }
    mode_t old_umask_ = 0;
};

TEST_P(UnpackingIgnores, TheUsersTarAndXzSettingsAndTheArchivesOwners) {
    ship(testing::shared_node_archive(GetParam().archive).file);
    add_to_environment(GetParam().variables);
    Outcome outcome = install("");
    ASSERT_TRUE(outcome.ok()) << outcome.error();

    // Everything unpacked is ours, and nobody else can change the node that later runs.
    for (const auto& entry : fs::recursive_directory_iterator(node_folder())) {
        struct stat info {};
        // lstat() describes the entry itself and does not follow a link to its target.
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0) << entry.path();
        EXPECT_EQ(info.st_uid, ::geteuid()) << entry.path();
        // The two bits are 0020 and 0002, together 0022. A mode of 0755 masked with them gives 0
        // and passes; 0777 gives 0022 and fails.
        EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0u) << entry.path();
    }
}

// Each setting would spoil the result if it reached the tools. --to-stdout sends file contents to
// the output and leaves no files, a limit of 1 byte makes xz refuse to decompress, and the two
// --same options restore the archive's modes and, for root, its owners. xz reads XZ_DEFAULTS as
// well as XZ_OPT, so both have a case.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackingIgnores,
    ::testing::Values(
        ExtractionSettings{
            "tar_writing_to_standard_output", {{"TAR_OPTIONS", "--to-stdout"}}, testing::ArchiveKind::Good},
        ExtractionSettings{"xz_options", {{"XZ_OPT", "--memlimit-decompress=1"}}, testing::ArchiveKind::Good},
        ExtractionSettings{
            "xz_defaults", {{"XZ_DEFAULTS", "--memlimit-decompress=1"}}, testing::ArchiveKind::Good},
        ExtractionSettings{"archive_owners_and_modes", {}, testing::ArchiveKind::LooseModes},
        ExtractionSettings{"tar_options_keeping_owners_and_modes",
                           {{"TAR_OPTIONS", "--same-owner --same-permissions"}},
                           testing::ArchiveKind::LooseModes}),
    testing::ParamLabel());

TEST_F(NodeInstallTest, AnEntryLeavingTheFolderIsRefusedWhateverTarOptionsSay) {
    ship(testing::shared_node_archive(testing::ArchiveKind::EscapingEntry).file);
    put_old_install();
    // With --absolute-names, GNU tar stops refusing names that contain "..", so the entry would be
    // written outside the folder if the variable took effect.
    add_to_environment({{"TAR_OPTIONS", "--absolute-names"}});
    Outcome outcome = install("");
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().starts_with("Process exited with status: exit code: 2. Output: "))
        << outcome.error();
    // Two folders above the staging folder, where the entry's name leads.
    EXPECT_FALSE(fs::exists(root_ / "home/.local/share/escaped.txt"));
    EXPECT_TRUE(old_install_intact());
}

TEST_F(NodeInstallTest, MissingNodeIsLookedForFiveTimes) {
    ship(fixtures_->without_node.file);
    ASSERT_FALSE(install("").ok());
    // Pauses fall between looks and not after the last one: five looks leave four pauses of 800
    // ms, which is 3.2 s that the test does not actually wait.
    EXPECT_EQ(clock_->pauses(), (std::vector<std::chrono::milliseconds>(4, 800ms)));
}

TEST_F(NodeInstallTest, NvmRouteEndsWithoutDownloadingAnything) {
    // A curl that does nothing but succeed is enough to pass the prerequisite check; without it
    // the route ends earlier, as in the next test.
    testing::write_tool(sysbin_, "curl", "exit 0\n");
    auto requests_before = fixtures_->mirror.requests().size();
    Outcome outcome = install(fixtures_->mirror.base("good"), "nvm");
    EXPECT_EQ(outcome.error(), "nvm installation is not supported on linux");
    // The whole list is compared, so an event about a download or any later step would fail the
    // test.
    EXPECT_EQ(describe_node_events(window_.events()), (std::vector<std::string>{
                                                          "progress 0 Starting Node.js installation...",
                                                          "progress 5 Checking prerequisites...",
                                                          "progress 10 Installing nvm...",
                                                          "log Installing nvm (Node Version Manager)...",
                                                      }));
    EXPECT_EQ(fixtures_->mirror.requests().size(), requests_before);
    EXPECT_FALSE(fs::exists(node_folder()));
}

// sysbin_ holds only tar and xz here, so curl is missing even on a machine that has it. The route
// stops before the "Installing nvm..." event.
TEST_F(NodeInstallTest, NvmRouteWithoutCurl) {
    Outcome outcome = install("", "nvm");
    EXPECT_EQ(outcome.error(), "curl is not installed. Please install curl first.");
    EXPECT_EQ(describe_node_events(window_.events()), (std::vector<std::string>{
                                                          "progress 0 Starting Node.js installation...",
                                                          "progress 5 Checking prerequisites...",
                                                      }));
}

TEST_F(NodeInstallTest, OtherSpellingsOfNvmTakeTheDirectRoute) {
    ship(fixtures_->archive.file);
    EXPECT_TRUE(install("", "NVM").ok());
    // The second event tells the routes apart: the nvm route says "Checking prerequisites..." at
    // this place. The method is compared with its case, so "NVM" does not select that route.
    EXPECT_EQ(describe_node_events(window_.events())[1], "progress 5 Preparing direct installation...");
}

}  // namespace
}  // namespace velmarinx
