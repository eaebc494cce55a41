/*
 * Checks that replacing a file's content is all-or-nothing, using real files in a temporary
 * folder. Table-driven cases cover content and mode, symbolic links, injected failures and refused
 * targets; single tests cover call order, choppy writes and concurrent writers. To break or record
 * system calls, a test passes its own subclass of ReplaceFileCalls, whose base methods do the real
 * work. Most tests end by listing the folder, because a leftover temporary file would show there
 * as an extra name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/linux/replace_file_calls.hpp"
#include "platform/replace_file.hpp"
#include "testing/param_label.hpp"
#include "testing/result_text.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// A set makes the result independent of the order in which the directory is read, so it can be
// compared with an exact list.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// fs::status follows links, so for a link this is the mode of the file it leads to.
fs::perms mode_of(const fs::path& file) {
    return fs::status(file).permissions();
}

// The wording a failure must carry for an errno value; tests compare it for equality, so added
// context in the message would fail them.
std::string error_text(int error) {
    return std::generic_category().message(error);
}

class ReplaceFileTest : public ::testing::Test {
  protected:
    TempDir root;
    // Initialised from root, so it has to be declared after it.
    fs::path file = root / "settings.conf";
};

struct ContentCase {
    std::string label;
    std::optional<std::string> old_content;  // none: no file there before
    // Used only when old_content is set, which is why the NewFile case can leave it empty.
    fs::perms old_mode;
    std::string content;
    fs::perms mode;
};

class ReplacedFile : public ReplaceFileTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ReplacedFile, HoldsExactlyTheNewContentAndMode) {
    const auto& param = GetParam();
    if (param.old_content) {
        write_file(file, *param.old_content);
        // Set after the content is written: an ordinary user could not open a 0444 file for
        // writing.
        fs::permissions(file, param.old_mode);
    }
    // The mode asked for is the mode the file gets, whatever the umask would have taken away.
    mode_t umask_before = ::umask(077);
    // The result is kept until the umask is restored, since a failing ASSERT leaves the test at
    // once and would let 077 leak into later tests. Under 077 a file merely created with 0644
    // would end up as 0600.
    auto error = testing::failure_of(replace_file(file, param.content, param.mode));
    ::umask(umask_before);

    ASSERT_EQ(error, std::nullopt);
    EXPECT_EQ(read_file(file), param.content);
    EXPECT_EQ(mode_of(file), param.mode);
    EXPECT_EQ(names_in(root.path()), std::set<std::string>{"settings.conf"});
}

const std::string kBigContent(3 * 1024 * 1024 + 17, 'x');  // more than one write takes at a time

// The binary case gives its length, 5, because a string built from the literal alone would stop at
// the NUL after "a". The read-only case can succeed because a rename needs write permission on the
// folder, not on the file it replaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplacedFile,
    ::testing::Values(ContentCase{"NewFile", std::nullopt, {}, "PATH=/a:${PATH}\n", fs::perms(0644)},
                      ContentCase{"LongerThanBefore", "old", fs::perms(0644), "much longer than before\n",
                                  fs::perms(0644)},
                      ContentCase{"ShorterThanBefore", "a much longer old content\n", fs::perms(0644), "new",
                                  fs::perms(0644)},
                      ContentCase{"Empty", "old", fs::perms(0644), "", fs::perms(0644)},
                      ContentCase{"BinaryWithNulBytes", "old", fs::perms(0644), std::string("a\0b\xFF\n", 5),
                                  fs::perms(0644)},
                      ContentCase{"Big", "old", fs::perms(0644), kBigContent, fs::perms(0644)},
                      ContentCase{"NarrowedToOwnerOnly", "old", fs::perms(0644), "secret", fs::perms(0600)},
                      ContentCase{"WidenedFromOwnerOnly", "old", fs::perms(0600), "shared", fs::perms(0644)},
                      ContentCase{"ReadOnlyOldFile", "old", fs::perms(0444), "new", fs::perms(0444)}),
    testing::ParamLabel());

struct LinkCase {
    std::string label;
    // A relative target text is resolved from the folder the link is in, not from root. The first
    // entry is the link handed to replace_file.
    std::vector<std::pair<std::string, std::string>> links;  // link name under root, its target text
    std::string target;                                      // the file the first link names, under root
    // When false, the link dangles and the replacement has to create the file it names.
    bool target_exists;
};

class LinkedFile : public ReplaceFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedFile, ReplacesTheFileTheLinkNamesAndKeepsTheLink) {
    const auto& param = GetParam();
    fs::create_directories(root / "links");
    fs::create_directories(root / "real");
    for (const auto& [name, target] : param.links)
        fs::create_symlink(target, root / name);
    fs::path target = root / param.target;
    if (param.target_exists) write_file(target, "old");
    fs::path link = root / param.links.front().first;

    ASSERT_EQ(testing::failure_of(replace_file(link, "new", fs::perms(0644))), std::nullopt);

    for (const auto& [name, text] : param.links) {
        EXPECT_TRUE(fs::is_symlink(root / name)) << name;
        // Comparing the raw text also catches a link that was recreated with another spelling of
        // the same target, such as an absolute path.
        EXPECT_EQ(fs::read_symlink(root / name), text) << name;
    }
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read_file(target), "new");
    // The temporary file was made beside the target, and is gone.
    std::set<std::string> real_files = {target.filename().string()};
    EXPECT_EQ(names_in(root / "real"), real_files);
}

// In the chain, links/settings.conf leads to links/second.conf and that one to real/dotfile, so
// both links must survive and only dotfile may change.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkedFile,
    ::testing::Values(
        LinkCase{"Relative", {{"links/settings.conf", "../real/settings.conf"}}, "real/settings.conf", true},
        LinkCase{"Chain",
                 {{"links/settings.conf", "second.conf"}, {"links/second.conf", "../real/dotfile"}},
                 "real/dotfile",
                 true},
        LinkCase{"DanglingNamesTheFileToCreate",
                 {{"links/settings.conf", "../real/settings.conf"}},
                 "real/settings.conf",
                 false}),
    testing::ParamLabel());

// Here the link text is a full path, which must be used as it is rather than joined to the link's
// own folder.
TEST_F(ReplaceFileTest, AnAbsoluteLinkIsFollowed) {
    write_file(root / "real/settings.conf", "old");
    fs::create_symlink(root / "real/settings.conf", file);
    ASSERT_EQ(testing::failure_of(replace_file(file, "new", fs::perms(0644))), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_file(root / "real/settings.conf"), "new");
}

// The two syncs are told apart because they guard different things: the file's data before the
// rename, and the folder's entry after it.
enum class Call { Write, FileSync, Rename, FolderSync };

// Stands in front of the system calls like a device that breaks on cue: it forwards every call and
// records it, until the chosen call, which fails with `error`. A failing write first takes
// `accepted` bytes, so a file can break half-way through.
class FailingCalls : public ReplaceFileCalls {
  public:
    // With no call chosen, the object only records and `error` is never used. `accepted` matters
    // only when the chosen call is Write.
    FailingCalls(std::optional<Call> fail, int error, std::size_t accepted = 0)
        : fail_(fail), error_(error), accepted_(accepted) {}

    ssize_t write(int fd, const void* data, std::size_t size) override {
        record(Call::Write);
        // An empty optional is unequal to every Call, so a recorder without a chosen failure
        // forwards here too.
        if (fail_ != Call::Write) return ReplaceFileCalls::write(fd, data, size);
        if (accepted_ == 0) return fail();
        // With 4099 bytes accepted, a larger first write is cut to 4099; once those are taken, the
        // next write fails. If the system takes fewer, only that number is deducted and later
        // writes use up the rest.
        ssize_t written = ReplaceFileCalls::write(fd, data, std::min(size, accepted_));
        if (written > 0) accepted_ -= static_cast<std::size_t>(written);
        return written;
    }
    int fsync(int fd) override {
        // Files and folders are synced through the same call, so the descriptor itself has to tell
        // which one this is.
        struct stat status {};
        ::fstat(fd, &status);
        Call call = S_ISDIR(status.st_mode) ? Call::FolderSync : Call::FileSync;
        // Recorded before the outcome is decided, so a call that fails is listed as well.
        record(call);
        return fail_ == call ? fail() : ReplaceFileCalls::fsync(fd);
    }
    int renameat(int folder, const char* from, const char* to) override {
        record(Call::Rename);
        return fail_ == Call::Rename ? fail() : ReplaceFileCalls::renameat(folder, from, to);
    }

    // The calls made, a run of writes as one.
    const std::vector<Call>& calls() const { return calls_; }

  private:
    // Follows the system call convention of -1 with the reason in errno, so the code under test
    // cannot tell it from a real failure.
    int fail() {
        errno = error_;
        return -1;
    }
    // Write, Write, FileSync is kept as Write, FileSync, so expectations do not depend on how many
    // writes the content took. Repeats of other calls are kept.
    void record(Call call) {
        if (calls_.empty() || calls_.back() != call || call != Call::Write) calls_.push_back(call);
    }

    std::optional<Call> fail_;
    int error_;
    // Bytes the failing write will still take; it counts down to 0.
    std::size_t accepted_;
    std::vector<Call> calls_;
};

// A rename that reached the disk before the data could leave an empty or partial file under the
// real name after a crash. The folder sync then makes the rename itself last. Comparing the whole
// list also rules out extra calls.
TEST_F(ReplaceFileTest, TheDataIsOnDiskBeforeTheRenameAndTheRenameAfterIt) {
    write_file(file, "old");
    FailingCalls calls(std::nullopt, 0);
    ASSERT_EQ(testing::failure_of(replace_file(file, "new", fs::perms(0644), calls)), std::nullopt);
    EXPECT_EQ(calls.calls(),
              (std::vector<Call>{Call::Write, Call::FileSync, Call::Rename, Call::FolderSync}));
}

struct FailureCase {
    std::string label;
    Call call;
    int error;
    std::size_t accepted;
    bool old_file;
};

class FailedReplacement : public ReplaceFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedReplacement, LeavesTheOldFileAsItWasAndNoTemporaryFile) {
    const auto& param = GetParam();
    if (param.old_file) {
        write_file(file, "old content\n");
        // 0640 differs from the 0600 asked for below, so a mode applied to the old file by mistake
        // would be noticed.
        fs::permissions(file, fs::perms(0640));
    }
    FailingCalls calls(param.call, param.error, param.accepted);

    // The content is over 3 MiB, far more than any `accepted` value in the table, so a failing
    // write is always reached before the content is complete.
    auto failed = replace_file_in_steps(file, kBigContent, fs::perms(0600), calls);

    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text, error_text(param.error));
    // Callers name the two steps apart: only a failed rename is the rename's.
    EXPECT_EQ(failed.error().step, param.call == Call::Rename ? ReplaceStep::Rename : ReplaceStep::Write);
    if (param.old_file) {
        EXPECT_EQ(read_file(file), "old content\n");
        EXPECT_EQ(mode_of(file), fs::perms(0640));
        EXPECT_EQ(names_in(root.path()), std::set<std::string>{"settings.conf"});
    } else {
        // Nothing existed before, so neither the target nor a temporary file may exist now.
        EXPECT_EQ(names_in(root.path()), std::set<std::string>{});
    }
}

// FolderSync is absent because its failure is not reported as an error; a separate test covers it.
INSTANTIATE_TEST_SUITE_P(Table, FailedReplacement,
                         ::testing::Values(FailureCase{"FirstWrite", Call::Write, ENOSPC, 0, true},
                                           FailureCase{"WriteHalfWay", Call::Write, EIO, 4096 + 3, true},
                                           FailureCase{"FileSync", Call::FileSync, EIO, 0, true},
                                           FailureCase{"Rename", Call::Rename, EXDEV, 0, true},
                                           FailureCase{"WriteWithNoOldFile", Call::Write, EDQUOT, 100, false},
                                           FailureCase{"RenameWithNoOldFile", Call::Rename, EACCES, 0,
                                                       false}),
                         testing::ParamLabel());

TEST_F(ReplaceFileTest, AFolderThatCannotBeSyncedStillHasTheNewFile) {
    // By then the rename is done: every reader sees the new file, so it is not reported as failed.
    write_file(file, "old");
    FailingCalls calls(Call::FolderSync, EINVAL);
    EXPECT_EQ(testing::failure_of(replace_file(file, "new", fs::perms(0644), calls)), std::nullopt);
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(names_in(root.path()), std::set<std::string>{"settings.conf"});
}

// Takes a few bytes per write and interrupts every other one, as a slow device or a signal would.
class ChoppyCalls : public ReplaceFileCalls {
  public:
    ssize_t write(int fd, const void* data, std::size_t size) override {
        // The flag flips first, so the very first write is interrupted, the second goes through,
        // and so on.
        interrupt_ = !interrupt_;
        if (interrupt_) {
            errno = EINTR;
            return -1;
        }
        // The type is spelled out because std::min cannot deduce one type from a size_t and an
        // int.
        return ReplaceFileCalls::write(fd, data, std::min<std::size_t>(size, 7));
    }

  private:
    bool interrupt_ = false;
};

TEST_F(ReplaceFileTest, ShortAndInterruptedWritesStillWriteEverything) {
    write_file(file, "old");
    ChoppyCalls calls;
    // These 54 bytes take eight successful writes, seven of 7 bytes and one of 5, with an
    // interruption before each.
    const std::string content = "PATH=/home/u/.local/share/Programs/nodejs/bin:${PATH}\n";
    ASSERT_EQ(testing::failure_of(replace_file(file, content, fs::perms(0644), calls)), std::nullopt);
    EXPECT_EQ(read_file(file), content);
}

struct RefusedCase {
    std::string label;
    std::string path;  // under root
    int error;
};

class RefusedTarget : public ReplaceFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTarget, FailsAndLeavesTheFolderAsItWas) {
    fs::create_directories(root / "a-folder");
    write_file(root / "a-file", "keep");
    // A link may be created before its target exists, which lets the two point at each other.
    fs::create_symlink("loop-b", root / "loop-a");
    fs::create_symlink("loop-a", root / "loop-b");
    // Taken after the setup, so it holds the folder, the file and both links.
    auto before = names_in(root.path());

    EXPECT_EQ(testing::failure_of(replace_file(root / GetParam().path, "new", fs::perms(0644))),
              error_text(GetParam().error));

    EXPECT_EQ(names_in(root.path()), before);
    // The listing of root does not look inside a-folder, so a temporary file left there needs its
    // own check.
    EXPECT_TRUE(fs::is_empty(root / "a-folder"));
    EXPECT_EQ(read_file(root / "a-file"), "keep");
}

// Each case expects the errno text for its own obstacle, so failing for some other reason does not
// pass.
INSTANTIATE_TEST_SUITE_P(Table, RefusedTarget,
                         ::testing::Values(RefusedCase{"MissingFolder", "missing/settings.conf", ENOENT},
                                           RefusedCase{"FolderIsAFile", "a-file/settings.conf", ENOTDIR},
                                           RefusedCase{"TargetIsAFolder", "a-folder", EISDIR},
                                           RefusedCase{"TrailingSlash", "a-folder/", EISDIR},
                                           RefusedCase{"LinkLoop", "loop-a", ELOOP}),
                         testing::ParamLabel());

TEST_F(ReplaceFileTest, ConcurrentReplacementsAlwaysLeaveOneWholeVersion) {
    // Big enough that a file written in place would be seen half-written.
    const std::string first(512 * 1024, 'a');
    const std::string second(512 * 1024, 'b');
    write_file(file, first);

    // Set to 2 before the threads start, so the reading loop cannot end before they have begun.
    std::atomic<int> writers_left{2};
    std::atomic<bool> failed{false};
    auto replace_repeatedly = [&](const std::string& content) {
        for (int round = 0; round < 40; ++round)
            if (!replace_file(file, content, fs::perms(0644))) failed = true;
        // Counted down only after all 40 rounds, so reading goes on for as long as either writer
        // is active.
        --writers_left;
    };
    // std::thread copies its arguments; cref passes the strings by reference, which holds because
    // both threads are joined before the strings go away.
    std::thread one(replace_repeatedly, std::cref(first));
    std::thread two(replace_repeatedly, std::cref(second));

    std::vector<std::size_t> torn_sizes;
    while (writers_left > 0) {
        std::string seen = read_file(file);
        // Collected instead of asserted here: leaving the test with the threads still joinable
        // would terminate the program. Sizes are kept because the contents are half a megabyte
        // each.
        if (seen != first && seen != second) torn_sizes.push_back(seen.size());
    }
    one.join();
    two.join();

    EXPECT_FALSE(failed);
    EXPECT_TRUE(torn_sizes.empty()) << torn_sizes.size() << " reads saw a mix or a part";
    std::string last = read_file(file);
    // Either writer may finish last, so both versions are valid.
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(names_in(root.path()), std::set<std::string>{"settings.conf"});
}

}  // namespace
}  // namespace velmarinx
