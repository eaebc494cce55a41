#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx {

// Keeps a downloaded `archive` only when its SHA-256 is `expected`. Otherwise the file is removed,
// so it is never extracted nor kept, and the failure reads "{what} archive checksum mismatch:
// expected SHA-256 {expected}, got {actual}. The download may be corrupt or tampered with."
Result<void> check_archive_digest(const std::filesystem::path& archive, const std::string& expected,
                                  std::string_view what);

}  // namespace velmarinx
