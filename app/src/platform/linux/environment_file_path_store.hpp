#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/known_folders.hpp"
#include "platform/path_store.hpp"

namespace velmarinx {

// The user's entries live in $XDG_CONFIG_HOME/environment.d/60-velmarinx.conf as one line
// "PATH=<entries>:${PATH}", so a new desktop session puts them in front of its PATH; the file's
// other lines are the user's and stay as they are. The machine's Path is the PATH= line of
// /etc/environment (another file in tests).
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

// The line written for `entries` ("" for none), in the form systemd's environment.d reader gives
// back unchanged; the reason when it has none (entries that are not UTF-8, or hold a control
// character).
Result<std::string> user_path_line(const std::string& entries);

// The entries of one line "PATH=<entries>:${PATH}" as written by user_path_line; none when the
// line is not of that form or its entries could not be written back.
std::optional<std::string> entries_from_user_path_line(const std::string& line);

// Where an assignment lies in a file's text: from its name to the end of its line.
struct LineSpan {
    std::size_t start;
    std::size_t length;
};

// The first assignment of PATH in `content` as systemd's environment.d reader reads the file
// (a value or comment carried on by a trailing backslash, or a quoted value over several lines,
// hides a "PATH=" line); none when nothing assigns it. Its span ends where the value does.
std::optional<LineSpan> find_path_line(std::string_view content);

// `content` with `line` in place of its first PATH assignment, or added after its lines when it
// has none; every other line as it was. None when the session would not read `line` there as
// the file's PATH assignment (the user's last line leaves a quote open or ends in a backslash).
std::optional<std::string> with_user_path_line(std::string_view content, std::string_view line);

}  // namespace velmarinx
