#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmarinx {

// SHA-256 (FIPS 180-4), fed in pieces so a large file never sits in memory whole.
class Sha256 {
  public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // Ends the computation; the object must not be updated afterwards.
    Digest finish();

  private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t block_used_ = 0;
    std::uint64_t total_bytes_ = 0;
};

// Lower-case hexadecimal digits of a digest.
std::string to_hex(const Sha256::Digest& digest);

// The hexadecimal SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

// The hexadecimal SHA-256 of a file's content, or nothing when it cannot be read to its end.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& file);

}  // namespace velmarinx
