/*
 * Reads a file's raw bytes, whole or only its end, into memory; a file that cannot be opened gives
 * none, an empty one an empty result.
 */
#include <cstdint>
#include <fstream>

#include "platform/files.hpp"

namespace velmarinx {

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char piece[64 * 1024];
    // The last piece is usually short: read() then reports failure although gcount() bytes did
    // arrive, and without the second test they would be lost.
    while (in.read(piece, sizeof piece) || in.gcount() > 0)
        bytes.append(piece, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<FileEnd> read_file_end(const std::filesystem::path& file, std::size_t max_bytes) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    FileEnd end;
    end.cut = static_cast<std::uintmax_t>(size) > max_bytes;
    // For a size of 100 and a max_bytes of 30, reading starts at offset 70.
    in.seekg(end.cut ? size - static_cast<std::streamoff>(max_bytes) : 0);
    // What was written after the size was taken is not read: at most `max_bytes` in all.
    end.bytes.resize(end.cut ? max_bytes : static_cast<std::size_t>(size));
    in.read(end.bytes.data(), static_cast<std::streamsize>(end.bytes.size()));
    if (in.bad()) return std::nullopt;
    // If the file shrank after its size was taken, fewer bytes arrive; this drops the unfilled
    // rest of the buffer.
    end.bytes.resize(static_cast<std::size_t>(in.gcount()));
    return end;
}

}  // namespace velmarinx
