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

// Creates `file`, or empties it when it exists, for writing bytes; the handle is not inherited
// by children. The system's error text when it cannot be opened.
Result<FileHandle> create_file_for_writing(const std::filesystem::path& file);

}  // namespace velmarinx
