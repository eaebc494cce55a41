#pragma once

#include <memory>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace velmarinx {

// home: USERPROFILE, data: LOCALAPPDATA, config: APPDATA, each when set to an absolute path in
// valid text (so tests can point them at temporary folders); else home and config are the known
// folders the system keeps (Profile, RoamingAppData) and data is AppData\Local inside home. Temporary files:
// "velmarinx" in the user's temporary folder (TEMP, TMP, else the system's), which Windows already keeps
// private to the user.
class WindowsFolders final : public KnownFolders {
  public:
    explicit WindowsFolders(std::shared_ptr<const Environment> environment);

    std::optional<std::filesystem::path> home() const override;
    std::optional<std::filesystem::path> data_dir() const override;
    std::optional<std::filesystem::path> config_dir() const override;
    Result<std::filesystem::path> private_temp_dir() const override;

  private:
    std::optional<std::filesystem::path> absolute_variable(const char* name) const;
    std::shared_ptr<const Environment> environment_;
};

}  // namespace velmarinx
