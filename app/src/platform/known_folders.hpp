#pragma once

#include <filesystem>
#include <optional>

#include "support/result.hpp"

namespace velmarinx {

// The user's well-known folders. None of them is created or checked, except the private
// temporary folder, which is made safe before it is handed out.
class KnownFolders {
  public:
    virtual ~KnownFolders() = default;

    // The user's home (profile) folder; none when the system gives none.
    virtual std::optional<std::filesystem::path> home() const = 0;
    // Per-user application data, where portable tools are installed (Windows: local app data).
    virtual std::optional<std::filesystem::path> data_dir() const = 0;
    // Per-user configuration (Windows: roaming app data).
    virtual std::optional<std::filesystem::path> config_dir() const = 0;
    // A folder only this user can use for temporary files: created private when missing; an
    // existing one must be a real folder of this user's that no one else has been able to use
    // (it is refused, never repaired, since what others left in it would stay). The reason when
    // it cannot be had.
    virtual Result<std::filesystem::path> private_temp_dir() const = 0;
};

}  // namespace velmarinx
