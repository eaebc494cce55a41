#pragma once

#include <memory>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace velmarinx {

// home: $HOME when absolute, else the password database. data: $XDG_DATA_HOME when absolute,
// else ~/.local/share. config: $XDG_CONFIG_HOME when absolute, else ~/.config. Temporary files:
// "velmarinx-<uid>" in $TMPDIR (absolute) or /tmp, created with mode 0700; an existing one is used
// only when it is a folder (not a link) of this user's with mode 0700.
class XdgFolders final : public KnownFolders {
  public:
    explicit XdgFolders(std::shared_ptr<const Environment> environment);

    std::optional<std::filesystem::path> home() const override;
    std::optional<std::filesystem::path> data_dir() const override;
    std::optional<std::filesystem::path> config_dir() const override;
    Result<std::filesystem::path> private_temp_dir() const override;

  private:
    std::optional<std::filesystem::path> xdg_or_home(const char* variable, const char* fallback) const;
    std::shared_ptr<const Environment> environment_;
};

}  // namespace velmarinx
