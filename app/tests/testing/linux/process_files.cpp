/*
 * Reads process details from /proc for tests that watch other processes. The command line and stat
 * readers go through read_process_file, which opens the file and leaves the reading to
 * read_opened_process_file; a failure at either step comes back as nullopt and is passed on. The
 * listing of ids reads the folder directly.
 */
#include "testing/linux/process_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <sstream>

namespace velmarinx::testing {

std::optional<std::string> read_opened_process_file(const UniqueFd& file) {
    if (!file.valid()) return std::nullopt;
    std::string text;
    char buffer[4096];
    // Files in /proc report no useful size, so reading goes on until a read returns 0. An
    // interrupted read is tried again; another error drops what was read so far.
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return text;
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> read_process_file(pid_t pid, const std::string& name) {
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    return read_opened_process_file(UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
}

std::optional<std::string> command_line_of(pid_t pid) {
    auto line = read_process_file(pid, "cmdline");
    if (!line) return std::nullopt;
    // The kernel ends each argument with a NUL: "npm\0view\0" loses the last one and becomes "npm
    // view". A zombie's file is empty and gives an empty string, not nullopt.
    if (!line->empty() && line->back() == '\0') line->pop_back();
    std::replace(line->begin(), line->end(), '\0', ' ');
    return line;
}

std::optional<ProcessStat> stat_of(pid_t pid) {
    auto line = read_process_file(pid, "stat");
    if (!line) return std::nullopt;
    // The command's name, in parentheses, may itself hold blanks and parentheses.
    const auto close_paren = line->rfind(')');
    // Searching from the end finds the true close: for "42 (a) b) S 1" the rest is " S 1".
    if (close_paren == std::string::npos) return std::nullopt;
    std::istringstream rest(line->substr(close_paren + 1));
    std::string state;
    pid_t parent = 0;
    if (!(rest >> state >> parent) || state.size() != 1) return std::nullopt;
    // From the process group (the fifth field) to the nice value (the nineteenth), then the count.
    std::string skipped;
    // These are 15 fields, which leaves the stream at the twentieth, the thread count.
    for (int field = 5; field <= 19; ++field)
        rest >> skipped;
    long threads = 0;
    if (!(rest >> threads)) return std::nullopt;
    return ProcessStat{state[0], parent, threads};
}

std::vector<pid_t> listed_process_ids() {
    std::vector<pid_t> pids;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string_view name = entry->d_name;
        pid_t pid = 0;
        // The whole name must be a number: "self" fails at once and "12ab" stops early, so neither
        // is listed.
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error == std::errc() && end == name.data() + name.size() && pid > 0) pids.push_back(pid);
    }
    return pids;
}

}  // namespace velmarinx::testing
