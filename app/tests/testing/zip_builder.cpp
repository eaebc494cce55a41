/*
 * Builds the whole archive in memory in one pass over the items. Each item's local header, name
 * and data go straight to the archive, while its central directory record gathers in a second
 * string. That string and the end record follow once all offsets are known. Names are written
 * unchecked, so a test can store a hostile path.
 */
#include "testing/zip_builder.hpp"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace velmarinx::testing {
namespace {

// Little-endian, as zip wants it: 0x0800 in two bytes becomes 00 08. Higher bytes are dropped, so
// a value has to fit its field.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string deflate_raw(const std::string& content) {
    z_stream stream{};
    // Negative window bits give bare deflate data; a zip entry holds no zlib header or checksum.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // With room for the worst case, one Z_FINISH call must reach the end of the stream; any other
    // status is a failure.
    std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace

std::string make_zip(const std::vector<ZipItem>& items) {
    std::string archive;
    std::string directory;
    for (const auto& item : items) {
        // Empty content is stored even when deflation is asked for, so both sizes are 0.
        const bool deflated = item.deflated && !item.content.empty();
        const std::string data = deflated ? deflate_raw(item.content) : item.content;
        // Taken over the plain content, deflated or not.
        const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(item.content.data()),
                               static_cast<uInt>(item.content.size()));
        const std::uint64_t offset = archive.size();
        // The 26 bytes both headers share, written by one lambda so that they can't disagree.
        auto common = [&](std::string& out) {
            put(out, 20, 2);      // version needed
            put(out, 0x0800, 2);  // flags: UTF-8 name
            put(out, deflated ? 8 : 0, 2);
            put(out, 0, 4);  // time and date
            put(out, crc, 4);
            put(out, data.size(), 4);
            put(out, item.content.size(), 4);
            put(out, item.name.size(), 2);
            put(out, 0, 2);  // extra length
        };
        put(archive, 0x04034b50, 4);
        common(archive);
        archive += item.name;
        archive += data;

        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);  // version made by
        common(directory);
        put(directory, 0, 2);  // comment length
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, 0, 4);  // external attributes
        // Where the local header starts: after a stored "a" holding "hi", the next is at 30 + 1 +
        // 2 = 33.
        put(directory, offset, 4);
        directory += item.name;
    }
    const std::uint64_t directory_offset = archive.size();
    archive += directory;
    put(archive, 0x06054b50, 4);
    put(archive, 0, 2);
    put(archive, 0, 2);
    put(archive, items.size(), 2);
    put(archive, items.size(), 2);
    put(archive, directory.size(), 4);
    put(archive, directory_offset, 4);
    put(archive, 0, 2);
    return archive;
}

}  // namespace velmarinx::testing
