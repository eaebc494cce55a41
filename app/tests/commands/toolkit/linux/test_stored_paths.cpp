/*
 * Checks reading and editing the Path values kept in files: a refresh merges the machine's
 * entries, the user's entries and the current PATH, while add and remove edit the user's file
 * alone. Each fixture has its own temporary root, so the tests write a stored value, call one of
 * the functions on the sandboxed context, and then read back the file, the stored value or the
 * environment's PATH. Some tests replace the environment or the platform profile to reach
 * behaviour this system does not have. The last one runs additions, refreshes and prepends from
 * many threads on one shared context.
 */
#include <gtest/gtest.h>

#include <thread>

#include "commands/toolkit/stored_paths.hpp"
#include "support/text.hpp"
#include "testing/param_label.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

class StoredPaths : public ::testing::Test {
  protected:
    TempDir root;
    CommandContext context = testing::sandbox_context(root.path(), "/usr/bin:/bin");
    // Both files lie inside the sandbox, and neither exists until a test writes it.
    std::filesystem::path user_file = root / "home/.config/environment.d/60-velmarinx.conf";
    std::filesystem::path machine_file = root / "etc/environment";

    // The final ${PATH} stands for the inherited value and is not part of the stored entries. It
    // belongs to the line form the store can read.
    void user_entries(const std::string& entries) { write_file(user_file, "PATH=" + entries + ":${PATH}\n"); }
    // Goes through the store, so the result lacks both "PATH=" and the closing ":${PATH}" that the
    // raw file has.
    std::string stored_user_entries() { return context.os.path_store->read_user_path().value; }
};

// This system's profile, but with stored Paths that hold %NAME% references, as Windows keeps them.
class PercentReferencesProfile final : public PlatformProfile {
  public:
    std::string_view os_type() const override { return base_->os_type(); }
    char path_list_separator() const override { return base_->path_list_separator(); }
    std::string_view folder_separators() const override { return base_->folder_separators(); }
    // The one answer that differs from the system's profile; the other overrides forward to base_,
    // so separators and folders stay those of this system.
    bool stored_paths_hold_percent_references() const override { return true; }
    std::string_view primary_disk() const override { return base_->primary_disk(); }
    const NodeDistribution& node_distribution() const override { return base_->node_distribution(); }
    const PortableGitRelease& portable_git() const override { return base_->portable_git(); }
    std::filesystem::path npm_bin_folder(const std::filesystem::path& prefix) const override {
        return base_->npm_bin_folder(prefix);
    }
    NpmUserFolders npm_user_folders(const Environment& environment,
                                    const KnownFolders& folders) const override {
        return base_->npm_user_folders(environment, folders);
    }
    std::vector<std::filesystem::path> tool_folders(const ToolFolderSources& sources) const override {
        return base_->tool_folders(sources);
    }
    ChildCommand tool_child(const std::string& program) const override { return base_->tool_child(program); }
    Unpacking unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                     TopFolder top) const override {
        return base_->unpack(archive, folder, top);
    }

  private:
    std::shared_ptr<const PlatformProfile> base_ = system_platform_profile();
};

// Traced through: the machine gives /usr/local/sbin and /usr/bin, and the user adds /home/u/de/bin
// and the trimmed /opt/Tool, while /usr/BIN is dropped as a repeat in another case. Of the current
// PATH, /installer/new and /bin remain; the empty entry, /opt/tool and /usr/bin go. The first
// spelling met is the one kept.
TEST_F(StoredPaths, RefreshMergesMachineUserThenCurrent) {
    write_file(machine_file, "PATH=\"/usr/local/sbin:/usr/bin\"\n");
    user_entries("/home/u/%LANGUAGE%/bin: /opt/Tool :/usr/BIN");
    context.os.environment = std::make_shared<SnapshotEnvironment>(
        std::map<std::string, std::string>{{"PATH", "/installer/new::/opt/tool:/bin:/usr/bin"},
                                           {"HOME", (root / "home").string()},
                                           {"XDG_CONFIG_HOME", (root / "home/.config").string()},
                                           {"LANGUAGE", "de"}});
    // Rebuilds the whole layer on the new environment. The profile has to be set afterwards, since
    // this assignment would overwrite it.
    context.os = make_os_layer(context.os.environment, machine_file);
    context.os.profile = std::make_shared<PercentReferencesProfile>();
    refresh_path_from_stored_paths(context);
    EXPECT_EQ(context.os.environment->path(),
              "/usr/local/sbin:/usr/bin:/home/u/de/bin:/opt/Tool:/installer/new:/bin");
}

// With the system's own profile %HOME% is plain text, even though it has the shape of a reference;
// expanding it would point the PATH at another folder.
TEST_F(StoredPaths, RefreshTakesPercentSignsInLinuxFoldersAsWritten) {
    user_entries("/opt/100%HOME%done/bin");
    refresh_path_from_stored_paths(context);
    EXPECT_EQ(context.os.environment->path(), "/opt/100%HOME%done/bin:/usr/bin:/bin");
}

// There is no machine file here, and that must not stop the merge. The current "/a::/a" shrinks to
// one /a behind the user's entry.
TEST_F(StoredPaths, RefreshWithOnlyOneStoredValueStillRuns) {
    user_entries("/u");
    context.os.environment->set_path("/a::/a");
    refresh_path_from_stored_paths(context);
    EXPECT_EQ(context.os.environment->path(), "/u:/a");
}

// Neither file holds an entry: one has no PATH line, the other just the inherited value. The
// current PATH then stays exactly as it is, with its empty, repeated and blank entries, instead of
// being tidied.
TEST_F(StoredPaths, RefreshWithNothingStoredLeavesPathAlone) {
    write_file(machine_file, "LANG=C\n");
    write_file(user_file, "PATH=${PATH}\n");
    context.os.environment->set_path("/a::/a: ");
    refresh_path_from_stored_paths(context);
    EXPECT_EQ(context.os.environment->path(), "/a::/a: ");
}

// The first call also creates the file. In the second, /N/bin matches the stored /n/bin regardless
// of case, so /x alone is appended and the old spelling stays.
TEST_F(StoredPaths, AddAppendsWhatIsMissing) {
    EXPECT_TRUE(add_to_user_path(context, {"/n/bin", "/g/cmd"}));
    EXPECT_EQ(read_file(user_file), "PATH=/n/bin:/g/cmd:${PATH}\n");
    EXPECT_TRUE(add_to_user_path(context, {"/N/bin", "/x"}));
    EXPECT_EQ(stored_user_entries(), "/n/bin:/g/cmd:/x");
}

TEST_F(StoredPaths, AddWritesNothingWhenAllArePresent) {
    user_entries(" /Node ");
    auto before = std::filesystem::last_write_time(user_file);
    // Sets the file an hour back, so that even a rewrite with identical content would show as a
    // newer time.
    std::filesystem::last_write_time(user_file, before - std::chrono::hours(1));
    EXPECT_TRUE(add_to_user_path(context, {"/node"}));
    EXPECT_EQ(std::filesystem::last_write_time(user_file), before - std::chrono::hours(1));
}

// Entries are compared trimmed and lower-cased but otherwise as written, also where the stored
// value holds references: an entry that names a folder through a reference, or with a final
// separator, is not that folder, so the folder is appended; the value keeps its references.
TEST_F(StoredPaths, AddComparesEntriesAsWritten) {
    user_entries("%ROAMING%/npm:/Keep/: /Tools ");
    context.os.environment = std::make_shared<SnapshotEnvironment>(
        std::map<std::string, std::string>{{"HOME", (root / "home").string()},
                                           {"XDG_CONFIG_HOME", (root / "home/.config").string()},
                                           {"ROAMING", (root / "home/roaming").string()}});
    context.os = make_os_layer(context.os.environment, machine_file);
    context.os.profile = std::make_shared<PercentReferencesProfile>();
    const std::string npm = (root / "home/roaming/npm").string();
    EXPECT_TRUE(add_to_user_path(context, {npm, "/keep", "/tools"}));
    // Of the three folders asked for, /tools matches " /Tools " and is not added again. The stored
    // blanks stay as they were, since adding does not reformat older entries.
    EXPECT_EQ(stored_user_entries(), "%ROAMING%/npm:/Keep/: /Tools :" + npm + ":/keep");
}

// The last colon in the file separates ${PATH}, so the stored value is "/a:", whose second entry
// is empty. Appending puts another separator after it, giving "/a::/b"; joining without one would
// lose the empty entry.
TEST_F(StoredPaths, AddKeepsAnEmptyEntryAfterAFinalSeparator) {
    write_file(user_file, "PATH=/a::${PATH}\n");
    EXPECT_TRUE(add_to_user_path(context, {"/b"}));
    EXPECT_EQ(stored_user_entries(), "/a::/b");
}

// Adding and then removing /x rewrites the value twice, so the lower-casing used for comparison
// must not leak into the bytes written.
TEST_F(StoredPaths, NonAsciiEntriesComeBackUnchanged) {
    const std::string chinese = "/home/\xE5\xBC\xA0\xE4\xB8\x89/bin";
    user_entries(chinese);
    EXPECT_TRUE(add_to_user_path(context, {"/x"}));
    EXPECT_TRUE(remove_from_user_path(context, "/x"));
    EXPECT_EQ(stored_user_entries(), chinese);
}

// The store cannot read a line with $HOME in it. Treating that as an empty value would let the
// next write replace the user's own line, so both edits must report failure and leave the file
// alone.
TEST_F(StoredPaths, FailedReadIsNeverFollowedByAWrite) {
    const std::string foreign = "PATH=$HOME/bin:/keep\n";
    write_file(user_file, foreign);
    EXPECT_FALSE(add_to_user_path(context, {"/n"}));
    EXPECT_FALSE(remove_from_user_path(context, "/keep"));
    EXPECT_EQ(read_file(user_file), foreign);
}

struct UnstoredCase {
    std::string label;
    std::string folder;
    std::optional<std::string> user_file;  // its content; none for a folder in its place
    std::string reason;
};

class AddToUserPathFailure : public StoredPaths, public ::testing::WithParamInterface<UnstoredCase> {};

TEST_P(AddToUserPathFailure, SaysWhy) {
    if (GetParam().user_file) {
        write_file(user_file, *GetParam().user_file);
    } else {
        std::filesystem::create_directories(user_file);
    }
    auto added = add_to_user_path(context, {GetParam().folder});
    // Stops the test here on success, so that the reason is read from a failed result only.
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), GetParam().reason);
}

// In the last case the stored line is readable, so the refusal comes from the tab in the new
// folder's name.
INSTANTIATE_TEST_SUITE_P(Table, AddToUserPathFailure,
                         ::testing::Values(UnstoredCase{"FolderInItsPlace", "/n", std::nullopt,
                                                        "the stored value could not be read"},
                                           UnstoredCase{"ForeignLine", "/n", "PATH=$HOME/bin:${PATH}\n",
                                                        "the stored value could not be read"},
                                           UnstoredCase{"ControlCharacter", "/n\tx", "PATH=/a:${PATH}\n",
                                                        "the entries hold a control character"}),
                         testing::ParamLabel());

struct StoredRemoveCase {
    std::string label;
    std::string entries;
    std::string folder;
    std::string after;  // "-" when nothing may be written
};

class RemoveFromUserPath : public StoredPaths, public ::testing::WithParamInterface<StoredRemoveCase> {};

// An empty expected value differs from "-": it means the entries were rewritten and none is left.
TEST_P(RemoveFromUserPath, TakesTheFolderAndItsSubfolders) {
    user_entries(GetParam().entries);
    std::string before = read_file(user_file);
    EXPECT_TRUE(remove_from_user_path(context, GetParam().folder));
    if (GetParam().after == "-") {
        EXPECT_EQ(read_file(user_file), before);
    } else {
        EXPECT_EQ(stored_user_entries(), GetParam().after);
    }
}

// Matching ends at a folder boundary, so removing /t/MinGit takes /t/MinGit/cmd but not
// /t/MinGit-old. A blank entry is dropped even if no folder matches, and that alone causes a
// write.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoveFromUserPath,
    ::testing::Values(StoredRemoveCase{"Subfolder", "/t/MinGit/cmd:/other", "/t/MinGit", "/other"},
                      StoredRemoveCase{"SharedPrefixStays", "/t/MinGit/cmd:/t/MinGit-old", "/t/MinGit",
                                       "/t/MinGit-old"},
                      StoredRemoveCase{"BlankEntryRewritten", "/a: :/b", "/nothing", "/a:/b"},
                      StoredRemoveCase{"NoChangeNoWrite", "/a:/b", "/nothing", "-"},
                      StoredRemoveCase{"LastOneGone", "/x/bin", "/x", ""}),
    testing::ParamLabel());

TEST_F(StoredPaths, RemoveWithNothingStoredDoesNothing) {
    EXPECT_TRUE(remove_from_user_path(context, "/x"));
    EXPECT_FALSE(std::filesystem::exists(user_file));
}

// Adding and refreshing both read a value, change it and store it again. Without mutual exclusion,
// a refresh could put back a PATH read before another thread's prepend, or one addition could
// overwrite another.
TEST_F(StoredPaths, ConcurrentEditsAndRefreshesLoseNoUpdate) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        // The number is captured by value because the loop goes on changing i while earlier
        // threads run.
        threads.emplace_back([this, i] {
            EXPECT_TRUE(add_to_user_path(context, {"/folder" + std::to_string(i)}));
            refresh_path_from_stored_paths(context);
            prepend_to_path(*context.os.environment, "/installed" + std::to_string(i), ':');
        });
    }
    // The results are read after all threads have ended; an earlier look could miss an edit still
    // on its way.
    for (auto& thread : threads)
        thread.join();
    auto stored = split(stored_user_entries(), ':');
    auto path = split(context.os.environment->path(), ':');
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(std::find(stored.begin(), stored.end(), "/folder" + std::to_string(i)), stored.end()) << i;
        EXPECT_NE(std::find(path.begin(), path.end(), "/installed" + std::to_string(i)), path.end()) << i;
    }
}

}  // namespace
}  // namespace velmarinx
