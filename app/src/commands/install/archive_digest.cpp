/*
 * Compares a downloaded archive's SHA-256 with the expected one and removes the file when they
 * differ.
 */
#include "commands/install/archive_digest.hpp"

#include <optional>
#include <system_error>

#include "support/sha256.hpp"

namespace velmarinx {

Result<void> check_archive_digest(const std::filesystem::path& archive, const std::string& expected,
                                  std::string_view what) {
    std::optional<std::string> actual = sha256_file_hex(archive);
    // An unreadable file gives no digest, and an empty optional never equals a string, so it fails
    // like a mismatch. Letter case counts.
    if (actual == expected) return {};
    std::error_code ignored;
    std::filesystem::remove(archive, ignored);
    return Failure{std::string(what) + " archive checksum mismatch: expected SHA-256 " + expected + ", got " +
                   actual.value_or("an unreadable file") + ". The download may be corrupt or tampered with."};
}

}  // namespace velmarinx
