/*
 * Creates a FIFO and starts a guard thread that keeps a test from hanging on it. After five
 * seconds the guard opens and closes the write end every 100 ms, which frees a reader blocked in
 * its open. mutex_ covers ending_ and released_.
 */
#include "testing/linux/named_pipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace velmarinx::testing {

NamedPipe::NamedPipe(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::create_directories(path_.parent_path());
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path_.string());
    guard_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        // True only when the destructor set ending_, so a quick test ends without any release.
        if (done_.wait_for(lock, std::chrono::seconds(5), [this] { return ending_; })) return;
        while (!ending_) {
            // Succeeds only while a reader has the pipe open: one blocked in its open, here.
            int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                released_ = true;
            }
            done_.wait_for(lock, std::chrono::milliseconds(100), [this] { return ending_; });
        }
    });
}

NamedPipe::~NamedPipe() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    done_.notify_all();
    // The thread uses this object's members, so it must finish before they go.
    guard_.join();
}

bool NamedPipe::had_to_release_a_reader() const {
    std::lock_guard lock(mutex_);
    return released_;
}

}  // namespace velmarinx::testing
