#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmarinx {

// One source of the page policy that the framework merges in when it serves a page.
struct PageHash {
    enum class Kind { Script, Style };
    Kind kind;
    std::string source;  // "'sha256-<base64>'"
};

// One embedded file: its key ("/" + its path in the front end's build output) and its
// Brotli-compressed bytes, which live in the program image.
struct EmbeddedFile {
    std::string_view key;
    std::span<const std::uint8_t> stored;
};

// The front end's build output as compiled into the program, with the policy hashes that go with
// its pages. Shared read-only: every lookup decompresses into a buffer of its own.
class AssetTable {
  public:
    AssetTable() = default;
    AssetTable(std::span<const EmbeddedFile> files, std::vector<PageHash> global_hashes,
               std::map<std::string, std::vector<PageHash>, std::less<>> page_hashes);

    // The plain bytes of the file with exactly this key; none when absent or when its stored
    // bytes do not decode.
    std::optional<std::string> find(std::string_view key) const;

    std::span<const EmbeddedFile> entries() const { return files_; }

    // Hashes that apply to every page, then the page's own.
    std::vector<PageHash> hashes_for_page(std::string_view key) const;

  private:
    std::vector<EmbeddedFile> files_;  // sorted by key
    std::vector<PageHash> global_hashes_;
    std::map<std::string, std::vector<PageHash>, std::less<>> page_hashes_;
};

// Decodes one whole Brotli stream; none when it does not decode.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stored);

}  // namespace velmarinx
