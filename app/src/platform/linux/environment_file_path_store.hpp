#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/known_folders.hpp"
#include "platform/path_store.hpp"

namespace velmarinx {

// The user's entries live in $XDG_CONFIG_HOME/environment.d/60-velmarinx.conf as one line
// "PATH=<entries>:${PATH}", so a new desktop session puts them in front of its PATH. The
// machine's Path is the PATH= line of /etc/environment (another file in tests).
class EnvironmentFilePathStore final : public PathStore {
  public:
    EnvironmentFilePathStore(std::shared_ptr<const KnownFolders> folders,
                             std::filesystem::path machine_file = "/etc/environment");

    StoredPath read_user_path() const override;
    Result<void> write_user_path(const std::string& entries) override;
    StoredPath read_machine_path() const override;

    // The file that holds the user's entries; none without a configuration folder.
    std::optional<std::filesystem::path> user_file() const;

  private:
    std::shared_ptr<const KnownFolders> folders_;
    std::filesystem::path machine_file_;
};

// The line written for `entries` ("" for none), or none when the entries hold a character the
// session's environment reader would take as the end of the line.
std::optional<std::string> user_path_line(const std::string& entries);

// The entries of one line "PATH=<entries>:${PATH}" as written by user_path_line; none when the
// line is not of that form.
std::optional<std::string> entries_from_user_path_line(const std::string& line);

}  // namespace velmarinx
