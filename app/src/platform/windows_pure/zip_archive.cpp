/*
 * Reads a zip archive from its end: the end record leads to the central directory, whose entries
 * are all parsed and checked before extraction writes its first file. Each entry's data is then
 * found through its local header and streamed to disk in pieces, inflated where needed, while its
 * length and CRC-32 are tallied for comparison with the directory's figures. One open archive is
 * shared by these steps, and its contents are read through a single bounds-checked method, which
 * turns a wild offset into a failure. Failures travel up as a Result.
 */
#include "platform/windows_pure/zip_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/windows_pure/device_names.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx::windows {
namespace {

namespace fs = std::filesystem;

// Record signatures as they read in little-endian order: the bytes 50 4b 05 06 give 0x06054b50.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndLocator = 0x07064b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndSize = 22;
// The comment's length is a 16-bit field, so the end record starts within the last 22 + 65535 =
// 65557 bytes.
constexpr std::size_t kLongestComment = 0xffff;
constexpr std::size_t kChunk = 64 * 1024;

const std::string kNotAZip = "the archive is not a readable zip file";

// Builds the value from the last byte down, so the host's byte order does not matter. Count may be
// at most 8; beyond that the high bytes would be shifted out.
std::uint64_t little_endian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// One file or folder as the central directory describes it. The sizes and checksum come from
// there, not from the local header.
struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t local_offset = 0;
    fs::path destination;  // below the target folder
};

class ArchiveFile {
  public:
    explicit ArchiveFile(const fs::path& path) : in_(path, std::ios::binary) {
        if (in_) {
            in_.seekg(0, std::ios::end);
            size_ = static_cast<std::uint64_t>(in_.tellg());
        }
    }
    bool is_open() const { return static_cast<bool>(in_); }
    std::uint64_t size() const { return size_; }

    // `count` bytes at `offset`, or none past the end.
    std::optional<std::vector<unsigned char>> read(std::uint64_t offset, std::uint64_t count) {
        // Compared by subtraction because offset + count could wrap around for a 64-bit offset
        // taken from the archive. It also keeps the allocation below within the file's size.
        if (offset > size_ || count > size_ - offset) return std::nullopt;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
        // An earlier read that failed leaves error bits set, and seeking would then do nothing.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        if (!in_) return std::nullopt;
        return bytes;
    }

  private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

std::optional<Directory> find_directory(ArchiveFile& file) {
    const std::uint64_t tail_size = std::min<std::uint64_t>(file.size(), kEndSize + kLongestComment);
    auto tail = file.read(file.size() - tail_size, tail_size);
    if (!tail || tail->size() < kEndSize) return std::nullopt;
    // Searches backward from the last place where a whole record fits. The test comes before the
    // decrement, so position 0 is visited too: a 22-byte tail starts at 1 and runs once, with at =
    // 0.
    for (std::size_t at = tail->size() - kEndSize + 1; at-- > 0;) {
        const unsigned char* end = tail->data() + at;
        if (little_endian(end, 4) != kEndOfDirectory) continue;
        // The fields are given as entries, offset, size, while the record holds the size (at 12)
        // before the offset (at 16).
        Directory directory{little_endian(end + 10, 2), little_endian(end + 16, 4),
                            little_endian(end + 12, 4)};
        if (directory.entries == 0xffff || directory.offset == 0xffffffff || directory.size == 0xffffffff) {
            // The real figures are in the larger format's record, which a locator right before
            // this one points to.
            const std::uint64_t end_offset = file.size() - tail_size + at;
            // The locator is 20 bytes long, and its bytes 8 to 15 hold the record's offset from
            // the start of the file.
            if (end_offset < 20) return std::nullopt;
            auto locator = file.read(end_offset - 20, 20);
            if (!locator || little_endian(locator->data(), 4) != kZip64EndLocator) return std::nullopt;
            auto record = file.read(little_endian(locator->data() + 8, 8), 56);
            if (!record || little_endian(record->data(), 4) != kZip64End) return std::nullopt;
            directory = {little_endian(record->data() + 32, 8), little_endian(record->data() + 48, 8),
                         little_endian(record->data() + 40, 8)};
        }
        return directory;
    }
    return std::nullopt;
}

// The larger format keeps the figures that do not fit the entry's own fields in an extra field,
// in this order, only for those that do not fit.
bool read_zip64_figures(Entry& entry, const unsigned char* extra, std::size_t length) {
    std::size_t at = 0;
    while (at + 4 <= length) {
        const auto id = little_endian(extra + at, 2);
        const auto size = little_endian(extra + at + 2, 2);
        // A block that claims more bytes than the extra field has left makes the whole entry
        // unreadable.
        if (at + 4 + size > length) return false;
        if (id == 0x0001) {
            const unsigned char* field = extra + at + 4;
            std::size_t used = 0;
            for (std::uint64_t* figure : {&entry.size, &entry.compressed, &entry.local_offset}) {
                // A figure that fits takes no room in the block. If only local_offset is marked
                // 0xffffffff, the block's first 8 bytes belong to it.
                if (*figure != 0xffffffff) continue;
                if (used + 8 > size) return false;
                *figure = little_endian(field + used, 8);
                used += 8;
            }
            return true;
        }
        at += 4 + size;
    }
    // With no such block, a marker still in place is not a real figure, so the entry fails.
    return entry.size != 0xffffffff && entry.compressed != 0xffffffff && entry.local_offset != 0xffffffff;
}

Result<std::vector<Entry>> read_directory(ArchiveFile& file, int strip_components) {
    auto directory = find_directory(file);
    if (!directory) return Failure{kNotAZip};
    auto bytes = file.read(directory->offset, directory->size);
    if (!bytes) return Failure{kNotAZip};
    std::vector<Entry> entries;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < directory->entries; ++i) {
        // 46 bytes is the fixed part of a directory record; the name, extra field and comment
        // follow it, and their lengths are checked once they are known.
        if (at + 46 > bytes->size()) return Failure{kNotAZip};
        const unsigned char* record = bytes->data() + at;
        if (little_endian(record, 4) != kDirectoryEntry) return Failure{kNotAZip};
        Entry entry;
        entry.flags = static_cast<std::uint16_t>(little_endian(record + 8, 2));
        entry.method = static_cast<std::uint16_t>(little_endian(record + 10, 2));
        entry.crc = static_cast<std::uint32_t>(little_endian(record + 16, 4));
        entry.compressed = little_endian(record + 20, 4);
        entry.size = little_endian(record + 24, 4);
        const auto name_length = little_endian(record + 28, 2);
        const auto extra_length = little_endian(record + 30, 2);
        const auto comment_length = little_endian(record + 32, 2);
        entry.local_offset = little_endian(record + 42, 4);
        const std::size_t record_size = 46 + name_length + extra_length + comment_length;
        if (at + record_size > bytes->size()) return Failure{kNotAZip};
        entry.name.assign(reinterpret_cast<const char*>(record + 46), name_length);
        if (!read_zip64_figures(entry, record + 46 + name_length, extra_length)) return Failure{kNotAZip};
        // Advanced before the entry is judged, so that the skip below still moves on to the next
        // record.
        at += record_size;

        auto destination = entry_destination(entry.name, strip_components);
        if (!destination) return Failure{destination.error()};
        // An entry stripped away entirely is dropped before the encryption and method checks, so
        // it cannot fail the archive on their account.
        if (!*destination) continue;
        if (entry.flags & 0x1) return Failure{"the entry " + entry.name + " is encrypted"};
        if (entry.method != 0 && entry.method != Z_DEFLATED)
            return Failure{"the entry " + entry.name + " uses a compression method we do not read (" +
                           std::to_string(entry.method) + ")"};
        entry.destination = std::move(**destination);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Owns one zlib decompression state. A copy would release the same state twice, hence no copying.
class Inflater {
  public:
    // Negative window bits select raw deflate data, without the zlib header and trailer, which is
    // how a zip stores it.
    Inflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ready_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ready() const { return ready_; }
    z_stream& stream() { return stream_; }

  private:
    // Zeroed before the constructor's body runs: zlib reads the allocator fields during set-up,
    // and null there selects its own allocator.
    z_stream stream_{};
    bool ready_ = false;
};

Result<void> write_entry(ArchiveFile& file, const Entry& entry, const fs::path& target) {
    const std::string damaged = "the entry " + entry.name + " is damaged";
    auto local = file.read(entry.local_offset, 30);
    if (!local || little_endian(local->data(), 4) != kLocalHeader) return Failure{damaged};
    // The local header's name and extra lengths may differ from the directory's, so the data's
    // start is worked out from the local ones. With the header at 1000, a name of 8 and an extra
    // field of 28, the data starts at 1000 + 30 + 8 + 28 = 1066.
    std::uint64_t at =
        entry.local_offset + 30 + little_endian(local->data() + 26, 2) + little_endian(local->data() + 28, 2);

    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return Failure{"could not write " + utf8_from_path(target)};

    Inflater inflater;
    if (entry.method == Z_DEFLATED && !inflater.ready()) return Failure{"could not start the decompressor"};
    std::vector<unsigned char> output(kChunk);
    std::uint64_t left = entry.compressed;
    std::uint64_t written = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    // Stored data has no end mark of its own, so it counts as ended from the start and skips the
    // final draining loop.
    bool ended = entry.method != Z_DEFLATED;
    // Both methods write through here, so the length limit, checksum and write check apply alike
    // to stored and inflated bytes.
    auto emit = [&](const unsigned char* data, std::size_t count) -> bool {
        written += count;
        // Never more than the entry announces, whatever the compressed data holds.
        if (written > entry.size) return false;
        crc = crc32(crc, data, static_cast<uInt>(count));
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
        return static_cast<bool>(out);
    };
    while (left > 0) {
        const std::uint64_t count = std::min<std::uint64_t>(left, kChunk);
        auto input = file.read(at, count);
        if (!input) return Failure{damaged};
        at += count;
        left -= count;
        if (entry.method != Z_DEFLATED) {
            if (!emit(input->data(), input->size())) return Failure{damaged};
            continue;
        }
        z_stream& stream = inflater.stream();
        stream.next_in = input->data();
        stream.avail_in = static_cast<uInt>(input->size());
        // One piece of input can fill the output buffer many times over, so inflate runs until the
        // piece is used up or the stream ends. Input after the stream's end is ignored.
        while (stream.avail_in > 0 && !ended) {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) return Failure{damaged};
            if (!emit(output.data(), output.size() - stream.avail_out)) return Failure{damaged};
            ended = status == Z_STREAM_END;
        }
    }
    // What inflate still holds once all input is in.
    while (!ended) {
        z_stream& stream = inflater.stream();
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_FINISH);
        // With Z_FINISH, zlib reports Z_BUF_ERROR whenever the stream does not end within this one
        // call, so that alone is no damage.
        if (status != Z_STREAM_END && (status != Z_OK && status != Z_BUF_ERROR)) return Failure{damaged};
        const std::size_t produced = output.size() - stream.avail_out;
        if (!emit(output.data(), produced)) return Failure{damaged};
        ended = status == Z_STREAM_END;
        // No output and no end means the compressed data stops short; without this check the loop
        // would never finish.
        if (!ended && produced == 0) return Failure{damaged};
    }
    // Closed before the check because the last buffered bytes are written only now, and a full
    // disk may show only here.
    out.close();
    if (!out) return Failure{"could not write " + utf8_from_path(target)};
    // Output beyond the announced size was stopped earlier; this catches output that is too short
    // or has wrong content.
    if (written != entry.size || crc != entry.crc) return Failure{damaged};
    return {};
}

}  // namespace

// Works on the name alone, without looking at the disk. With one part stripped,
// "pkg/./bin/tool.exe" becomes bin/tool.exe and "pkg/" becomes none.
Result<std::optional<fs::path>> entry_destination(std::string_view name, int strip_components) {
    const auto refused = [&] {
        return Failure{"refused the entry " + std::string(name) +
                       ": it would land outside the target folder"};
    };
    std::string text(name);
    // Done before the checks, so that "..\x" and "\x" are caught by the same tests as their "/"
    // forms.
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || text.front() == '/' || text.find(':') != std::string::npos) return refused();
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        // Tested before stripping, so a ".." is refused even among the parts that would be
        // dropped.
        if (part == "..") return refused();
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    if (static_cast<int>(parts.size()) <= strip_components) return std::optional<fs::path>();
    fs::path destination;
    // A negative count strips nothing. Device names are looked for only in the parts that are
    // kept.
    for (std::size_t i = static_cast<std::size_t>(std::max(strip_components, 0)); i < parts.size(); ++i) {
        // Written there, the entry would reach the device (a serial port, the console), not a file.
        if (is_device_name(parts[i]))
            return Failure{"refused the entry " + std::string(name) + ": " + parts[i] +
                           " is the name of a Windows device"};
        destination /= path_from_utf8(parts[i]);
    }
    return std::optional<fs::path>(std::move(destination));
}

Result<void> extract_zip(const fs::path& archive, const fs::path& folder, int strip_components) {
    ArchiveFile file(archive);
    if (!file.is_open()) return Failure{"could not open the archive " + utf8_from_path(archive)};
    auto entries = read_directory(file, strip_components);
    if (!entries) return Failure{entries.error()};
    for (const Entry& entry : *entries) {
        const fs::path target = folder / entry.destination;
        // The destination has lost its trailing separator, so only the entry's name still tells a
        // folder from a file.
        const bool is_folder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
        std::error_code error;
        // For a file, its parent is made here, since an archive need not list its folders. A
        // folder that already exists is no error.
        fs::create_directories(is_folder ? target : target.parent_path(), error);
        if (error) return Failure{"could not create the folder for " + entry.name + ": " + error.message()};
        if (is_folder) continue;
        // The first failure ends the extraction; entries already unpacked stay in place.
        if (auto written = write_entry(file, entry, target); !written) return written;
    }
    return {};
}

}  // namespace velmarinx::windows
