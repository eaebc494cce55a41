/*
 * Removes up to three installed parts and gathers what happened into one text. A command call
 * becomes an UninstallChoice, the install lock is taken, and an Uninstall object then runs the
 * chosen parts in a fixed order: Velmarin, Node.js, Git. The steps return nothing and append lines
 * to a shared report, so a failed step does not stop the next one. Velmarin goes before Node.js
 * because removing its package needs npm, which may live in the portable Node.js folder.
 */
#include "commands/maintenance/uninstall.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "commands/maintenance/folder_cleanup.hpp"
#include "commands/maintenance/package_removal.hpp"
#include "commands/maintenance/uninstall_report.hpp"
#include "commands/toolkit/augmented_path.hpp"
#include "commands/toolkit/bounded_tool_run.hpp"
#include "commands/toolkit/install_lock.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/tools.hpp"
#include "platform/folder_removal.hpp"
#include "platform/platform_profile.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stopping a gateway takes seconds; one that has not stopped by then is not waited for.
constexpr std::chrono::milliseconds kGatewayStopLimit = 30s;

// `inner` is `outer` or a folder inside it, compared part by part.
bool is_within(const fs::path& inner, const fs::path& outer) {
    // Normalizing works on the text alone: "." and ".." are folded, links are not followed and the
    // disk is not read.
    fs::path a = inner.lexically_normal();
    fs::path b = outer.lexically_normal();
    // A trailing slash leaves an empty last part that an inner path would not match, so
    // "/p/nodejs/" is cut to "/p/nodejs" first.
    if (!b.has_filename()) b = b.parent_path();
    // The outer path must be used up: "/p/nodejs/bin" runs past all parts of "/p/nodejs" and is
    // inside, while "/p/nodejs2" differs at the last part and is not, though its text starts the
    // same.
    auto [b_end, a_end] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return b_end == b.end();
}

// One run of the uninstall, created once the lock is held. The folders are worked out in the
// constructor and stay fixed, so every step refers to the same places.
class Uninstall {
  public:
    explicit Uninstall(const CommandContext& context)
        : context_(context),
          npm_(context.os.profile->npm_user_folders(*context.os.environment, *context.os.folders)),
          programs_(absolute(portable_programs_dir(context))) {}

    // The gateway is stopped first, while the package that supplies its command is still
    // installed.
    void velmarin() {
        stop_gateway();
        remove_package();
        remove_data_folder();
        // npm's commands folder goes off the Path, unless it lies inside the portable Node.js
        // folder (npm's prefix there): that entry is Node.js's own, and stays while Node.js does.
        if (npm_.global_commands && !(node_folder() && is_within(*npm_.global_commands, *node_folder())))
            (void)remove_from_user_path(context_, utf8_from_path(*npm_.global_commands));
    }

    void node() {
        auto folder = node_folder();
        // A folder that is not there is a normal result, not a warning, and the npm cache below is
        // still dealt with.
        if (!folder || !folder_exists(*folder)) {
            report_.results.push_back("Node.js (portable) directory not found; skipped.");
        } else {
            const std::string text = utf8_from_path(*folder);
            (void)remove_from_user_path(context_, text);
            // The variable declared in the condition is also in scope in the else branch, which is
            // where its error is read.
            if (auto removed = remove_folder_with_retries(context_, *folder)) {
                report_.results.push_back("Node.js directory removed: " + text);
            } else {
                // A failed removal writes to both lists: the warning says what went wrong, the
                // result line that the step was tried.
                report_.warnings.push_back("Could not fully remove Node.js dir: " + text);
                note_what_was_left(removed);
                report_.results.push_back("Node.js directory removal attempted: " + text);
            }
        }
        // The checks run left to right, so removal is tried only on a known, existing cache; a
        // missing one adds no line.
        if (npm_.cache && folder_exists(*npm_.cache) && remove_folder_with_retries(context_, *npm_.cache))
            report_.results.push_back("npm cache directory removed.");
    }

    void git() {
        // With no programs folder this stays empty and is reported like a missing MinGit.
        auto folder = programs_ ? std::optional<fs::path>(*programs_ / "MinGit") : std::nullopt;
        if (!folder || !folder_exists(*folder)) {
            report_.results.push_back("MinGit directory not found; skipped.");
            return;
        }
        const std::string text = utf8_from_path(*folder);
        (void)remove_from_user_path(context_, utf8_from_path(*folder / "cmd"));
        (void)remove_from_user_path(context_, text);
        if (auto removed = remove_folder_with_retries(context_, *folder)) {
            report_.results.push_back("MinGit directory removed: " + text);
        } else {
            report_.warnings.push_back("Could not fully remove MinGit dir: " + text);
            note_what_was_left(removed);
            report_.results.push_back("MinGit directory removal attempted.");
        }
    }

    std::string report() const { return report_.text(); }

  private:
    static std::optional<fs::path> absolute(std::optional<fs::path> folder) {
        // Without a known base there is no folder: a relative one would name whatever lies
        // below the current folder.
        if (folder && !folder->is_absolute()) return std::nullopt;
        return folder;
    }

    // Names the place only; whether the folder exists is for the caller to check.
    std::optional<fs::path> node_folder() const {
        if (!programs_) return std::nullopt;
        return *programs_ / "nodejs";
    }

    // How it ends does not matter and is not reported; one that hangs is ended at its limit.
    void stop_gateway() {
        (void)run_tool_bounded(context_, "velmarin", {"gateway", "stop"}, kGatewayStopLimit);
    }

    void remove_package() {
        PackageRemoval removal = remove_velmarin_package(context_);
        // There is no default case, so a kind added later would leave no line in the report until
        // it is handled here.
        switch (removal.kind) {
            case PackageRemoval::Kind::NotRun:
                report_.warnings.push_back("npm uninstall failed: " + removal.cause);
                return;
            case PackageRemoval::Kind::Removed:
                report_.results.push_back("Velmarin package uninstalled.");
                return;
            case PackageRemoval::Kind::Failed:
                // npm failing because the package is already gone is the wanted end state, so it
                // counts as uninstalled. Lower-casing first lets "Not installed" match too.
                if (lower_case(removal.error_output).find("not installed") != std::string::npos) {
                    report_.results.push_back("Velmarin package uninstalled.");
                    return;
                }
                report_.warnings.push_back("npm uninstall velmarin warning: " +
                                           trim_unicode(removal.error_output));
                report_.results.push_back("Velmarin package uninstall attempted (may have warnings).");
                return;
        }
    }

    void remove_data_folder() {
        auto folder = velmarin_home_dir(context_);
        // An unknown or missing data folder is passed over without a line.
        if (!folder || !folder_exists(folder.value())) return;
        if (auto removed = remove_folder_with_retries(context_, folder.value())) {
            report_.results.push_back("Velmarin config directory removed.");
        } else {
            report_.warnings.push_back("Could not remove config dir: " + utf8_from_path(folder.value()));
            note_what_was_left(removed);
        }
    }

    // Other file systems mounted inside a folder are left whole, and named.
    void note_what_was_left(const Result<void>& removed) {
        // Call this only with a failed removal, as the else branches do: a successful one has no
        // error to read.
        const std::string& cause = removed.error();
        if (cause.starts_with(kOtherFileSystemsLeft))
            report_.warnings.push_back("Left in place, being other file systems: " +
                                       cause.substr(kOtherFileSystemsLeft.size()));
    }

    // Held by reference, so the context must outlive this object.
    const CommandContext& context_;
    const NpmUserFolders npm_;
    const std::optional<fs::path> programs_;
    UninstallReport report_;
};

}  // namespace

Result<std::string> do_uninstall_components(const CommandContext& context, const UninstallChoice& choice) {
    // Answered before the lock is asked for, so an empty choice never waits for a running install.
    if (!choice.velmarin && !choice.node && !choice.git) return UninstallReport{}.text();
    // An install writing the same folders finishes first; nothing is removed under its feet.
    auto operations = lock_install_operations(*context.os.folders);
    // The lock stays in this local until the function returns, which covers every step below and
    // the building of the report.
    if (!operations) return Failure{operations.error()};
    Uninstall uninstall(context);
    if (choice.velmarin) uninstall.velmarin();
    if (choice.node) uninstall.node();
    if (choice.git) uninstall.git();
    return uninstall.report();
}

Outcome uninstall_components(const CommandCall& call) {
    // The three flags are matched by position to velmarin, node and git; a swap would still
    // compile.
    UninstallChoice choice{call.args.flag("uninstallVelmarin"), call.args.flag("uninstallNode"),
                           call.args.flag("uninstallGit")};
    auto report = do_uninstall_components(call.context, choice);
    // Only a lock that could not be had ends up here; a report with warnings in it is still a
    // success.
    if (!report) return Outcome::failure(report.error());
    return Outcome::success(Json(report.value()));
}

}  // namespace velmarinx
