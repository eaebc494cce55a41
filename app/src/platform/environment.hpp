#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarinx {

// The process environment as the program sees it after start-up. The real process environment
// is read once and never written again (setenv is not thread-safe); PATH, the one variable the
// program changes, lives here behind a mutex, and every child gets an explicit environment built
// from `snapshot()`.
class Environment {
  public:
    virtual ~Environment() = default;

    // The variable's value, or none when it is not set.
    virtual std::optional<std::string> get(std::string_view name) const = 0;

    // PATH as it stands now; "" when it is not set.
    virtual std::string path() const = 0;

    // Replaces PATH in one write: readers see the whole old or the whole new value.
    virtual void set_path(std::string value) = 0;

    // Every variable with its current value (PATH included), for a child's environment.
    virtual std::map<std::string, std::string> snapshot() const = 0;

    // Serialises every read-modify-write of PATH and of the user's stored Path: the refresh from
    // the stored Paths, the installers' prepends and the user Path edits each hold it from their
    // read to their write, so no update overwrites another. It orders this process's threads only;
    // the edits of the stored Path add a lock file that the program's other copies take as well.
    std::unique_lock<std::mutex> lock_path_edits() const { return std::unique_lock(path_edit_mutex_); }

  private:
    mutable std::mutex path_edit_mutex_;
};

// Whether this system compares variable names without regard to case, as Windows does ("Path",
// "SystemRoot" and "PATH", "SYSTEMROOT" name the same variables there).
bool environment_names_ignore_case();

// Orders variable names as the system compares them; ASCII letters only are folded, which covers
// every name the system and this program use.
struct EnvironmentNameLess {
    using is_transparent = void;
    bool ignore_case = false;
    bool operator()(std::string_view a, std::string_view b) const;
};

// An environment held in memory: the process's own (taken once from `environ`) or, in tests, any
// set of variables. Names compare as the system compares them, unless a test asks otherwise;
// when two names are the same variable, the first in `variables`' order is kept.
class SnapshotEnvironment final : public Environment {
  public:
    explicit SnapshotEnvironment(std::map<std::string, std::string> variables,
                                 bool names_ignore_case = environment_names_ignore_case());

    std::optional<std::string> get(std::string_view name) const override;
    std::string path() const override;
    void set_path(std::string value) override;
    std::map<std::string, std::string> snapshot() const override;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, EnvironmentNameLess> variables_;
};

// The variables of this process as they were when first asked for.
std::map<std::string, std::string> read_process_environment();

// The one environment of this process, shared by every command.
std::shared_ptr<Environment> process_environment();

// Puts `folder` in front of PATH, whose entries are separated by `separator`, under the edit lock:
// "{folder}{separator}{PATH}". The rest stays as it was, copies and empty entries included (the next
// refresh from the stored Paths tidies them), so an empty PATH leaves the separator at the end.
// Installers call this with the folders they have just installed.
void prepend_to_path(Environment& environment, std::string_view folder, char separator);

// The same, unless PATH's text already holds `folder`'s text anywhere (a plain, case-sensitive
// search); whether it was put in front.
bool prepend_to_path_unless_held(Environment& environment, std::string_view folder, char separator);

}  // namespace velmarinx
