#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/environment.hpp"

namespace velmarinx {

// The user's well-known folders. None of them is created or checked, except the private
// temporary folder, which is made safe before it is handed out.
class KnownFolders {
  public:
    virtual ~KnownFolders() = default;

    // The user's home folder: $HOME (absolute), else the password database; none when neither gives one.
    virtual std::optional<std::filesystem::path> home() const = 0;
    // Per-user data: $XDG_DATA_HOME (absolute), else ~/.local/share.
    virtual std::optional<std::filesystem::path> data_dir() const = 0;
    // Per-user configuration: $XDG_CONFIG_HOME (absolute), else ~/.config.
    virtual std::optional<std::filesystem::path> config_dir() const = 0;
    // A folder only this user can use for temporary files ($TMPDIR or /tmp, then
    // "velmarinx-<uid>"): created with mode 0700 when missing; an existing one must be a real
    // folder owned by this user. Throws std::runtime_error with the reason otherwise.
    virtual std::filesystem::path private_temp_dir() const = 0;
};

// The folders as this user's environment and account name them.
class SystemFolders final : public KnownFolders {
  public:
    explicit SystemFolders(std::shared_ptr<const Environment> environment);

    std::optional<std::filesystem::path> home() const override;
    std::optional<std::filesystem::path> data_dir() const override;
    std::optional<std::filesystem::path> config_dir() const override;
    std::filesystem::path private_temp_dir() const override;

  private:
    std::optional<std::filesystem::path> xdg_or_home(const char* variable, const char* fallback) const;
    std::shared_ptr<const Environment> environment_;
};

}  // namespace velmarinx
