/*
 * Keeps the embedded files in key order, finds one by binary search and unpacks its Brotli bytes
 * afresh on each lookup, so the table holds no plain copy. The constructor sorts and find depends
 * on that order, while hashes_for_page reads two separate collections and does not ask whether the
 * key names a file. Decoding is one streaming loop that ends with the whole text or with nothing,
 * so no caller sees part of a file.
 */
#include "framework/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmarinx {

AssetTable::AssetTable(std::span<const EmbeddedFile> files, std::vector<PageHash> global_hashes,
                       std::map<std::string, std::vector<PageHash>, std::less<>> page_hashes)
    : files_(files.begin(), files.end()),
      global_hashes_(std::move(global_hashes)),
      page_hashes_(std::move(page_hashes)) {
    // Files may be passed in any order. Only the entries are copied: the key and stored bytes they
    // view must outlive the table.
    std::sort(files_.begin(), files_.end(),
              [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.key < b.key; });
}

std::optional<std::string> AssetTable::find(std::string_view key) const {
    auto it = std::lower_bound(files_.begin(), files_.end(), key,
                               [](const EmbeddedFile& f, std::string_view k) { return f.key < k; });
    // lower_bound gives the first key that is not less than the one asked for, so a miss can land
    // on a neighbour: with "/a" and "/c" in the table, "/b" lands on "/c" and the comparison
    // rejects it.
    if (it == files_.end() || it->key != key) return std::nullopt;
    return brotli_decompress(it->stored);
}

std::vector<PageHash> AssetTable::hashes_for_page(std::string_view key) const {
    std::vector<PageHash> hashes = global_hashes_;
    // A page without hashes of its own gets just the global ones. The map's std::less<> lets a
    // string_view be looked up without building a string.
    if (auto it = page_hashes_.find(key); it != page_hashes_.end())
        hashes.insert(hashes.end(), it->second.begin(), it->second.end());
    return hashes;
}

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stored) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;

    // Small fixed working buffers: files stay compressed in the image until asked for.
    constexpr std::size_t kChunk = 4096;
    std::array<std::uint8_t, kChunk> input{};
    std::array<std::uint8_t, kChunk> output{};
    std::string plain;
    plain.reserve(stored.size());

    std::size_t consumed = 0;
    std::size_t available_in = 0;
    const std::uint8_t* next_in = input.data();
    for (;;) {
        // Refills only after the decoder has taken the last chunk, so no unread byte is
        // overwritten; 5,000 stored bytes go in as 4,096 and then 904.
        if (available_in == 0 && consumed < stored.size()) {
            std::size_t n = std::min(kChunk, stored.size() - consumed);
            std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(consumed), n, input.begin());
            consumed += n;
            available_in = n;
            next_in = input.data();
        }
        std::size_t available_out = output.size();
        std::uint8_t* next_out = output.data();
        BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                                   &available_out, &next_out, nullptr);
        // The decoder lowers available_out to the space left, so the difference is what this round
        // wrote. It is appended before the result is examined, because the final round may also
        // carry bytes.
        plain.append(reinterpret_cast<const char*>(output.data()), output.size() - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean the value is not one whole stream.
                if (available_in != 0 || consumed != stored.size()) return std::nullopt;
                return plain;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                // The input has run out before the stream ended, which covers cut-off and empty
                // values. Without this test the loop would never finish.
                if (consumed == stored.size()) return std::nullopt;
                continue;
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

}  // namespace velmarinx
