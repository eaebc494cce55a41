#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmarinx::testing {

// Reads every process's command line over and over, as any local user may while a command runs,
// and keeps those holding any of the given words. Processes come and go under it all the time:
// one that ends while it is read is simply not seen.
class CommandLineWatch {
  public:
    explicit CommandLineWatch(std::vector<std::string> words);
    ~CommandLineWatch();
    CommandLineWatch(const CommandLineWatch&) = delete;
    CommandLineWatch& operator=(const CommandLineWatch&) = delete;

    void stop();
    // Each command line seen holding one of the words, its arguments joined by blanks.
    std::vector<std::string> seen() const;
    // How many rounds over every process it has made.
    long rounds() const { return rounds_; }

  private:
    void watch();

    std::vector<std::string> words_;
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
    std::atomic<bool> done_ = false;
    std::atomic<long> rounds_ = 0;
    std::thread thread_;
};

}  // namespace velmarinx::testing
