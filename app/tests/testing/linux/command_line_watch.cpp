#include "testing/linux/command_line_watch.hpp"

#include <algorithm>
#include <chrono>

#include "testing/linux/process_files.hpp"

namespace velmarinx::testing {

CommandLineWatch::CommandLineWatch(std::vector<std::string> words)
    : words_(std::move(words)), thread_([this] { watch(); }) {}

CommandLineWatch::~CommandLineWatch() {
    stop();
}

void CommandLineWatch::stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> CommandLineWatch::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void CommandLineWatch::watch() {
    while (!done_) {
        for (pid_t pid : listed_process_ids()) {
            const auto line = command_line_of(pid);
            if (!line) continue;
            for (const auto& word : words_) {
                if (line->find(word) == std::string::npos) continue;
                std::lock_guard lock(mutex_);
                if (std::find(seen_.begin(), seen_.end(), *line) == seen_.end()) seen_.push_back(*line);
            }
        }
        ++rounds_;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace velmarinx::testing
