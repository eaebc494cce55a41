#include "commands/install/node_install.hpp"

#include <string>
#include <system_error>
#include <vector>

#include "commands/install/archive_digest.hpp"
#include "commands/install/download.hpp"
#include "commands/install/folder_retries.hpp"
#include "commands/install/install_events.hpp"
#include "commands/install/install_steps.hpp"
#include "commands/install/long_step.hpp"
#include "commands/install/node_release.hpp"
#include "commands/install/node_verification.hpp"
#include "commands/install/staged_folder_swap.hpp"
#include "commands/install/unfinished_install.hpp"
#include "commands/install/unpack_archive.hpp"
#include "commands/toolkit/augmented_path.hpp"
#include "commands/toolkit/install_lock.hpp"
#include "commands/toolkit/npm_prefix.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/tool_version.hpp"
#include "platform/executable_search.hpp"
#include "platform/files.hpp"
#include "platform/folder_removal.hpp"
#include "platform/platform_profile.hpp"
#include "platform/process.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kStage = kNodeInstallStage;
constexpr int kOldFolderRemovalAttempts = 3;
constexpr std::chrono::milliseconds kOldFolderRemovalPause = 1500ms;
constexpr int kNodeLooks = 5;
constexpr std::chrono::milliseconds kNodeLookPause = 800ms;

// Where the installed Node.js and its two work folders live. Staging and retired folders sit
// beside the Node.js folder so that swapping them is a rename on one file system. An install
// moves them only by renames, in this order, so that the folders it leaves when it is cut short
// (the program closed or killed) always tell the next install what to keep:
//   unpack into staging; current -> retired; staging -> current; verify;
//   then remove retired, or put it back: current -> staging, retired -> current.
// A retired folder without a current one is therefore the last Node.js that worked; a staging
// folder is never anything but unfinished work.
struct NodeFolders {
    fs::path node;
    fs::path staging;
    fs::path retired;
    fs::path bin;
};

class NodeInstall : InstallSteps {
  public:
    NodeInstall(const CommandContext& context, EventSink& window) : InstallSteps(context, window, kStage) {}

    Outcome run(const std::string& mirror, const std::string& method) {
        progress(0, "Starting Node.js installation...");
        if (method == "nvm") return nvm_route();
        progress(5, "Preparing direct installation...");
        return direct_route(mirror);
    }

  private:
    Environment& environment() const { return *context_.os.environment; }
    const PlatformProfile& profile() const { return *context_.os.profile; }
    const NodeDistribution& distribution() const { return profile().node_distribution(); }

    // nvm is installed by running a downloaded script, which this program never does.
    Outcome nvm_route() {
        progress(5, "Checking prerequisites...");
        if (!find_executable("curl", environment().path()))
            return Outcome::failure("curl is not installed. Please install curl first.");
        progress(10, "Installing nvm...");
        log("Installing nvm (Node Version Manager)...");
        return Outcome::failure("nvm installation is not supported on " + std::string(profile().os_type()));
    }

    Outcome direct_route(const std::string& mirror) {
        auto temp = context_.os.folders->private_temp_dir();
        if (!temp) return Outcome::failure("Failed to prepare the temporary folder: " + temp.error());
        const fs::path archive = temp.value() / distribution().download_name;
        // Known before anything is fetched: without a data folder there is nowhere to install to,
        // and a relative one would point wherever the program happens to run.
        auto folders = node_folders();
        if (!folders) return Outcome::failure("Failed to install Node.js: the user's data folder is unknown");
        if (auto recovered = recover_interrupted_install(*folders); !recovered) return outcome_of(recovered);

        if (auto shipped = shipped_node_archive(context_.app, distribution())) {
            log("Using bundled Node.js (offline)...");
            progress(10, "Copying bundled Node.js...");
            if (auto copied = copy_to_fresh_file(*shipped, archive); !copied)
                return Outcome::failure("Failed to copy bundled Node.js: " + copied.error());
        } else {
            std::string url = node_download_url(mirror, distribution());
            log("Node.js download URL: " + url);
            DownloadServices services{*context_.http, *context_.clock, context_.limits};
            if (auto downloaded = download_with_progress(services, window_, {url, archive, 5, 70, kStage});
                !downloaded)
                return outcome_of(downloaded);
            if (auto checked = check_archive_digest(archive, expected_digest(), "Node.js"); !checked)
                return outcome_of(checked);
        }

        progress(75, "Extracting Node.js...");
        log("Extracting portable Node.js (no admin required)...");

        if (auto extracted = extract(archive, *folders); !extracted) {
            (void)remove_folder_tree(folders->staging);
            return outcome_of(extracted);
        }
        // The old one is kept until the new one is verified, and stays in place whenever the new
        // one cannot be put there.
        auto swapped = swap_in_staged_folder({folders->staging, folders->node, folders->retired}, "Node.js");
        if (!swapped) return Outcome::failure(swapped.error());
        const bool kept_old = swapped.value();

        put_on_paths(utf8_from_path(folders->bin));
        std::error_code ignored;
        fs::remove(archive, ignored);
        reset_npm_prefix_cache();

        progress(90, "Verifying Node.js...");
        if (Outcome verified = verify_node_after_install(context_, window_, kStage); !verified.ok()) {
            // The Node.js that worked before is worth more than the one that does not.
            if (kept_old) put_back_retired(*folders);
            return verified;
        }
        if (kept_old) remove_retired(folders->retired);
        progress(100, "Node.js installed successfully!");
        return Outcome::success(nullptr);
    }

    std::string expected_digest() const {
#ifdef VELMARINX_TESTING
        if (context_.node_archive_sha256) return *context_.node_archive_sha256;
#endif
        return distribution().archive_sha256;
    }

    std::optional<NodeFolders> node_folders() const {
        std::optional<fs::path> programs = portable_programs_dir(context_);
        if (!programs || programs->empty() || programs->is_relative()) return std::nullopt;
        const fs::path node = *programs / "nodejs";
        // Joined only when there is a bin folder: "nodejs" / "" would end in a separator, and
        // the user's Path would hold the same folder twice, once with a final backslash.
        const std::string& bin = distribution().bin_folder;
        return NodeFolders{node, *programs / ".nodejs-staging", *programs / ".nodejs-retired",
                           bin.empty() ? node : node / path_from_utf8(bin)};
    }

    // Puts in order what an earlier install that was cut short left behind (see NodeFolders):
    // unfinished work is removed, and a retired Node.js with none in its place is put back.
    Result<void> recover_interrupted_install(const NodeFolders& folders) {
        if (auto removed = remove_folder_tree(folders.staging); !removed)
            return Failure{"Failed to remove an unfinished Node.js install: " + removed.error()};
        if (!exists_no_follow(folders.retired)) return {};
        if (exists_no_follow(folders.node)) {
            // The retired one was replaced; whether its successor was verified or not, it is in
            // place, and this install replaces it again or leaves it.
            if (auto removed = remove_folder_tree(folders.retired); !removed)
                return Failure{"Failed to remove the old Node.js folder: " + removed.error()};
            return {};
        }
        std::error_code error;
        fs::rename(folders.retired, folders.node, error);
        if (error)
            return Failure{"Failed to restore the Node.js folder of an unfinished install: " +
                           error.message()};
        return {};
    }

    // Unpacks the archive into the staging folder, waits for node to show up there and runs it.
    Result<void> extract(const fs::path& archive, const NodeFolders& folders) {
        std::error_code ignored;
        fs::create_directories(folders.staging, ignored);

        if (auto unpacked = unpack_archive(context_, window_, kStage, archive, folders.staging,
                                           TopFolder::Drop, "Node.js");
            !unpacked)
            return unpacked;

        const std::string& program = distribution().program;
        const fs::path node = folders.staging / path_from_utf8(program);
        for (int look = 1; !exists_no_follow(node); ++look) {
            if (look == kNodeLooks) {
                // Named after the folder the user will look in; the staging folder is removed.
                return Failure{"Node.js extraction failed: " + program + " not found in " +
                               utf8_from_path(folders.node) + ". The archive may be corrupt — please retry."};
            }
            pause(kNodeLookPause);
        }
        // Run by its full path: whatever node the search path finds first tells nothing about
        // this one, and a node that does not run must not replace one that does.
        if (auto version = program_version(context_, node); !version)
            return Failure{"Node.js extraction failed: " + program + " in " + utf8_from_path(folders.node) +
                           " does not run (" + version.error() +
                           "). The archive may be corrupt — please retry."};
        return {};
    }

    // Swaps the retired folder back in; the new one goes by way of the staging folder, so that a
    // stop half-way leaves what the next install recovers (a retired folder with none in place).
    void put_back_retired(const NodeFolders& folders) {
        std::error_code error;
        fs::rename(folders.node, folders.staging, error);
        if (error) return;
        fs::rename(folders.retired, folders.node, error);
        if (error) {
            std::error_code ignored;
            fs::rename(folders.staging, folders.node, ignored);
            return;
        }
        (void)remove_folder_tree(folders.staging);
    }

    void remove_retired(const fs::path& retired) {
        for (int attempt = 1; attempt <= kOldFolderRemovalAttempts; ++attempt) {
            if (remove_folder_tree(retired)) return;
            if (attempt < kOldFolderRemovalAttempts) {
                log("Directory cleanup attempt " + std::to_string(attempt) +
                    "/3 failed (file lock?), retrying...");
                pause(kOldFolderRemovalPause);
            }
        }
        if (exists_no_follow(retired))
            log("Warning: could not fully remove old nodejs dir; proceeding anyway.");
    }

    // Node.js's folder and npm's folder for the commands of global packages (on Windows its own
    // folder in the roaming application data, made here so npm finds it) go in front of PATH,
    // npm's first, and into the user's Path, Node.js's first. npm's folder goes on PATH only when
    // PATH's text does not hold it yet: where it is Node.js's own folder, it is there already.
    void put_on_paths(const std::string& bin) {
        const char separator = profile().path_list_separator();
        prepend_to_path(environment(), bin, separator);
        std::vector<std::string> folders{bin};
        if (auto npm =
                context_.os.profile->npm_user_folders(environment(), *context_.os.folders).global_commands) {
            const std::string npm_folder = utf8_from_path(*npm);
            if (npm_folder != bin) {
                std::error_code ignored;  // npm makes it itself when it must
                fs::create_directories(*npm, ignored);
                folders.push_back(npm_folder);
            }
            prepend_to_path_unless_held(environment(), npm_folder, separator);
        }
        // Not looked at: this process and what it starts find Node.js on the PATH all the same.
        (void)add_to_user_path(context_, folders);
    }
};

}  // namespace

Outcome install_node(const CommandCall& call) {
    // One install or uninstall at a time: they share the Node.js folder, the temporary archive
    // and the PATH. A second call waits here until the first has ended.
    auto operations = lock_install_operations(*call.context.os.folders);
    if (!operations) return Outcome::failure("Failed to prepare the temporary folder: " + operations.error());
    UnfinishedInstallMark mark(*call.context.os.folders, InstallKind::Node);
    return NodeInstall(call.context, call.window).run(call.args.text("mirror"), call.args.text("method"));
}

}  // namespace velmarinx
