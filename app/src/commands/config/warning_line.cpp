/*
 * Joins text and line feed into one buffer first, then writes and flushes it under a lock all
 * callers share.
 */
#include "commands/config/warning_line.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace velmarinx {

void write_warning_line(std::string_view line) {
    static std::mutex writing;
    std::string whole(line);
    whole += '\n';
    std::lock_guard<std::mutex> lock(writing);
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

}  // namespace velmarinx
