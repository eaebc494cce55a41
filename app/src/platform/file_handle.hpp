#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "support/result.hpp"

namespace velmarinx {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Creates `file` anew for writing bytes, readable by this user only; the handle is not inherited
// by children. Whatever stood at the name before is taken away, never followed nor written
// through, so a link or a second name planted there leaves the file it names untouched. The
// system's error text when it cannot be created.
Result<FileHandle> create_fresh_file(const std::filesystem::path& file);

}  // namespace velmarinx
