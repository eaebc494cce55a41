#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/unique_fd.hpp"

namespace velmarinx::testing {

// Another process's files under /proc, read the way a watcher must: the process may end between
// the listing and the open, or between the open and the read (the read then fails with ESRCH).
// Either way it is simply gone, so these never throw for it: nullopt stands for "not there".

// The whole of /proc/PID/NAME (e.g. "cmdline", "stat"), or nullopt when the process is gone,
// goes while it is read, or is not ours to read.
std::optional<std::string> read_process_file(pid_t pid, const std::string& name);

// The rest of a /proc file opened earlier, or nullopt when its process went in between.
std::optional<std::string> read_opened_process_file(const UniqueFd& file);

// A process's command line with its arguments joined by blanks; nullopt when it is gone.
std::optional<std::string> command_line_of(pid_t pid);

// The one-letter state of /proc/PID/stat ('R', 'S', 'Z'...), the parent's id and the number of
// threads; nullopt when gone.
struct ProcessStat {
    char state = '?';
    pid_t parent = 0;
    long threads = 0;

    // Exited, waiting only to be reaped. A process whose first thread has exited shows 'Z' while
    // its other threads are still being torn down, and its parent cannot reap it until they are
    // gone: it has not ended yet.
    bool exited() const { return state == 'Z' && threads <= 1; }
};
std::optional<ProcessStat> stat_of(pid_t pid);

// Every process id listed in /proc at the moment of the listing (some may be gone already).
std::vector<pid_t> listed_process_ids();

}  // namespace velmarinx::testing
