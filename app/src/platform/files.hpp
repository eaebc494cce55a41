#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx {

// Creates `file` or empties it when it exists, and writes all of `content`. The system's error
// text when that fails (a file that failed half-way is left as it is).
Result<void> write_whole_file(const std::filesystem::path& file, std::string_view content);

// Creates `file` anew, readable by this user only, as `create_fresh_file` does (whatever stood at
// the name is taken away, never written through), and writes all of `content`. The system's error
// text when that fails; a file that failed half-way is removed.
Result<void> write_fresh_file(const std::filesystem::path& file, std::string_view content);

// Copies `source` into `target`, created anew as `create_fresh_file` does (whatever stood at the
// name is taken away, never written through). The system's error text when that fails; a target
// that failed half-way is removed.
Result<void> copy_to_fresh_file(const std::filesystem::path& source, const std::filesystem::path& target);

// The whole content of `file` as bytes; none when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// The last bytes of a file, and whether anything came before them.
struct FileEnd {
    std::string bytes;
    bool cut = false;
};

// At most the last `max_bytes` bytes of `file`, read from its end: a log may be far longer than
// what is shown of it. None when it is missing or cannot be read.
std::optional<FileEnd> read_file_end(const std::filesystem::path& file, std::size_t max_bytes);

// Whether a link under a file's own name is followed. A file of the program's own that no one
// else is to choose the content of (a mark it leaves for itself) is read only where it stands.
enum class LinkAtName { Follow, Refuse };

// The content of `file` when it is a regular file, read to at most `max_bytes` + 1 bytes: a
// longer result tells the caller the file is larger than it takes. None when nothing is at the
// path; the cause when it is anything but a regular file (a named pipe, a device, a folder, or,
// with LinkAtName::Refuse, a link) or cannot be read. Opening never waits for a pipe's writer.
Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& file, std::size_t max_bytes,
                                                     LinkAtName link = LinkAtName::Follow);

}  // namespace velmarinx
