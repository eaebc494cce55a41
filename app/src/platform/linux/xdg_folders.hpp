#pragma once

#include <memory>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace velmarinx {

// home: $HOME when absolute, else the password database. data: $XDG_DATA_HOME when absolute,
// else ~/.local/share. config: $XDG_CONFIG_HOME when absolute, else ~/.config. Temporary files:
// "velmarinx/tmp" in the user's cache folder ($XDG_CACHE_HOME when absolute, else ~/.cache),
// created with mode 0700 (the folders above it too, where missing); an existing one is used only
// when it is a folder (not a link) of this user's with mode 0700. The folders it is reached
// through are checked too, since whoever can write in one can swap what is below it: the cache
// folder must be this user's (or the system's) and closed to other users' writes unless sticky,
// and "velmarinx" a folder (not a link) of this user's that only this user can write in. Not in
// /tmp, where another user could take a predictable name first; not in $XDG_RUNTIME_DIR, too
// small for a Node.js archive.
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
