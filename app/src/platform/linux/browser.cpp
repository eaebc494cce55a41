/*
 * Hands a web address to the desktop by starting xdg-open as a child process, or, in the recording
 * variant, appends the address to a file instead. Both report alike: none on success, otherwise
 * the error text.
 */
#include "platform/browser.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/process.hpp"
#include "platform/unique_fd.hpp"

namespace velmarinx {

XdgOpenBrowser::XdgOpenBrowser(std::shared_ptr<const Environment> environment)
    : environment_(std::move(environment)) {}

std::optional<std::string> XdgOpenBrowser::open(const std::string& url) const {
    ChildCommand command;
    command.program = "xdg-open";
    command.arguments = {url};
    command.creation_flags = kCreateNoWindow;
    command.stdout_setting = StreamSetting::Null;
    command.stderr_setting = StreamSetting::Null;
    try {
        // Dropped at once: the child runs on and is reaped in the background.
        start_child(command, *environment_);
    } catch (const ProcessError& error) {
        // Only a failed start is reported; how xdg-open itself ends is not looked at.
        return std::string(error.what());
    }
    return std::nullopt;
}

RecordingBrowser::RecordingBrowser(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> RecordingBrowser::open(const std::string& url) const {
    // One mutex serves all recorders in the process, so threads add whole lines in turn; O_APPEND
    // places each write at the file's current end.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    UniqueFd fd(::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.valid()) return std::string(std::strerror(errno));
    std::string line = url + "\n";
    if (::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return std::string(std::strerror(errno));
    return std::nullopt;
}

}  // namespace velmarinx
