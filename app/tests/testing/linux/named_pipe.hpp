#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace velmarinx::testing {

// A named pipe, for tests of readers that must never wait on one. Should a reader block opening
// it all the same, it is let go after 5 s (a writer opens and closes the pipe, which the reader
// then reads as empty), so such a test fails instead of hanging the suite.
class NamedPipe {
  public:
    explicit NamedPipe(std::filesystem::path path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    // Whether a reader had to be let go.
    bool had_to_release_a_reader() const;

  private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool ending_ = false;
    bool released_ = false;
    std::thread guard_;
};

}  // namespace velmarinx::testing
