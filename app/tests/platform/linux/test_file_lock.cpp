#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <vector>

#include "platform/file_lock.hpp"
#include "testing/linux/end_with_parent.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// One end of a pipe each way between the test and the process holding the lock.
class Pipe {
  public:
    Pipe() {
        if (::pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
    }
    ~Pipe() {
        for (int end : ends_)
            if (end >= 0) ::close(end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Each side closes the end it does not use, so a receiver sees the other side's end rather
    // than waiting on an end it holds itself.
    void keep_sending_end() { close_end(0); }
    void keep_receiving_end() { close_end(1); }

    bool send(char byte) { return ::write(ends_[1], &byte, 1) == 1; }
    char receive() {
        char byte = 0;
        return ::read(ends_[0], &byte, 1) == 1 ? byte : '\0';
    }

  private:
    void close_end(int end) {
        ::close(ends_[end]);
        ends_[end] = -1;
    }
    int ends_[2];
};

// A process of its own holding the lock on `file`, until told to let go of it. It then stays
// alive, so what frees the lock is the release and not the process's end. Killed and reaped when
// dropped, so a failed check leaves nothing behind.
class OtherHolder {
  public:
    explicit OtherHolder(const fs::path& file) : pid_(::fork()) {
        if (pid_ != 0) {
            to_test_.keep_receiving_end();
            to_holder_.keep_sending_end();
            return;
        }
        testing::end_with_parent(test_process_);
        to_test_.keep_sending_end();
        to_holder_.keep_receiving_end();
        auto lock = lock_file(file);
        if (!to_test_.send(lock.ok() ? 'y' : 'n')) ::_exit(1);
        if (to_holder_.receive() == 'r' && lock.ok()) {
            auto released = std::move(lock).value();
        }
        ::pause();
        ::_exit(0);
    }
    ~OtherHolder() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    bool holds() { return pid_ > 0 && to_test_.receive() == 'y'; }
    void release() { to_holder_.send('r'); }
    // A copy that crashes or is killed while holding the lock must not keep the others waiting.
    void end() { ::kill(pid_, SIGKILL); }

  private:
    // Declared before the process id: both ends of the pipes must exist before the fork.
    Pipe to_test_;
    Pipe to_holder_;
    pid_t test_process_ = ::getpid();
    pid_t pid_;
};

struct LetGoCase {
    std::string label;
    void (OtherHolder::*let_go)();
};

class FileLockAcrossProcesses : public ::testing::TestWithParam<LetGoCase> {};

TEST_P(FileLockAcrossProcesses, WaitsUntilTheOtherHolderLetsGo) {
    TempDir root;
    const fs::path file = root / "operations.lock";
    OtherHolder other(file);
    ASSERT_TRUE(other.holds());

    auto waiting = std::async(std::launch::async, [&] { return lock_file(file).ok(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    (other.*GetParam().let_go)();
    EXPECT_TRUE(waiting.get());
}

INSTANTIATE_TEST_SUITE_P(LetGo, FileLockAcrossProcesses,
                         ::testing::Values(LetGoCase{"Released", &OtherHolder::release},
                                           LetGoCase{"HolderEnded", &OtherHolder::end}),
                         testing::ParamLabel());

// A link planted at the lock's name is not followed: no file is made or locked where it points.
TEST(FileLock, ALinkAtTheNameIsAnError) {
    TempDir root;
    fs::create_symlink(root / "elsewhere", root / "operations.lock");
    auto lock = lock_file(root / "operations.lock");
    ASSERT_FALSE(lock.ok());
    EXPECT_NE(lock.error().find("operations.lock"), std::string::npos) << lock.error();
    EXPECT_FALSE(fs::exists(root / "elsewhere"));
}

// Only a plain file of ours is locked. A pipe under the name would hold the open until a writer
// came; a file of another user's could be kept locked by that user for as long as they like.
TEST(FileLock, AnythingButAPlainFileOfOursIsRefused) {
    struct Planted {
        const char* label;
        std::function<bool(const fs::path&)> plant;  // false where this user cannot plant it
    };
    const std::vector<Planted> cases = {
        {"pipe", [](const fs::path& file) { return ::mkfifo(file.c_str(), 0600) == 0; }},
        {"another user's file",
         [](const fs::path& file) {
             std::ofstream{file};
             return ::getuid() == 0 && ::chown(file.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const Planted& planted : cases) {
        TempDir root;
        const fs::path file = root / "operations.lock";
        if (!planted.plant(file)) continue;
        auto lock = lock_file(file);
        ASSERT_FALSE(lock.ok()) << planted.label;
        EXPECT_EQ(lock.error(), file.string() + " is not a plain file owned by this user") << planted.label;
    }
}

}  // namespace
}  // namespace velmarinx
