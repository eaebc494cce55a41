#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/browser.hpp"

namespace velmarinx {

RecordingBrowser::RecordingBrowser(std::filesystem::path file) : file_(std::move(file)) {}

Result<void> RecordingBrowser::open(const std::string& url) const {
    // Addresses opened by commands running at once go in whole lines, one after the other.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    if (!out) return Failure{std::string(std::strerror(errno))};
    out << url << '\n';
    out.flush();
    if (!out) return Failure{std::string(std::strerror(errno))};
    return {};
}

}  // namespace velmarinx
