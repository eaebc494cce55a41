#include "platform/platform_profile.hpp"
#include "platform/tool_folders.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> set_variable(const Environment& environment, const char* name) {
    auto value = environment.get(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

const NodeDistribution kNodeDistribution{
    "node-v22.22.0-linux-x64.tar.xz",
    "9aa8e9d2298ab68c600bd6fb86a6c13bce11a4eca1ba9b39d79fa021755d7c37",
    "node-installer.tar.xz",
    "bin/node",
    "bin",
};

// No portable Git is made for Linux: its distributions package Git. The rest says how one would
// be laid out, for an archive a test supplies.
const PortableGitRelease kPortableGit{
    "2.53.0", "", "", "mingit.tar.xz", "cmd/git", "cmd", "",
};

class LinuxProfile final : public PlatformProfile {
  public:
    std::string_view os_type() const override { return "linux"; }
    char path_list_separator() const override { return ':'; }
    std::string_view folder_separators() const override { return "/"; }
    bool stored_paths_hold_percent_references() const override { return false; }
    std::string_view primary_disk() const override { return "/"; }
    const NodeDistribution& node_distribution() const override { return kNodeDistribution; }
    const PortableGitRelease& portable_git() const override { return kPortableGit; }
    fs::path npm_bin_folder(const fs::path& prefix) const override { return prefix / "bin"; }

    // npm's prefix is the portable Node.js folder itself, so its commands share Node.js's bin
    // folder; the cache is npm's default in the home folder.
    NpmUserFolders npm_user_folders(const Environment&, const KnownFolders& folders) const override {
        NpmUserFolders npm;
        if (auto data = folders.data_dir(); data && data->is_absolute())
            npm.global_commands = *data / "Programs" / "nodejs" / "bin";
        if (auto home = folders.home(); home && home->is_absolute()) npm.cache = *home / ".npm";
        return npm;
    }

    std::vector<fs::path> tool_folders(const ToolFolderSources& sources) const override {
        const Environment& environment = sources.environment;
        std::vector<fs::path> candidates;
        // The Node.js this program installed comes first: the user chose it here, and an older
        // node in /usr/local/bin or a version manager's folder must not answer in its place.
        if (sources.data) candidates.push_back(*sources.data / "Programs" / "nodejs" / "bin");
        candidates.push_back("/usr/local/bin");
        if (auto prefix = sources.npm_prefix()) candidates.push_back(path_from_utf8(*prefix) / "bin");
        if (auto nvm_bin = set_variable(environment, "NVM_BIN"))
            candidates.push_back(path_from_utf8(*nvm_bin));
        if (auto nvm_dir = set_variable(environment, "NVM_DIR"))
            candidates.push_back(path_from_utf8(*nvm_dir) / "current" / "bin");
        if (sources.data) newest_fnm_node(candidates, *sources.data / "fnm" / "node-versions");
        if (auto fnm_dir = set_variable(environment, "FNM_DIR"))
            newest_fnm_node(candidates, path_from_utf8(*fnm_dir) / "node-versions");
        // Without a home folder these would be relative, that is: whatever the current folder holds.
        if (sources.home) candidates.push_back(*sources.home / ".volta" / "bin");
        if (sources.data) candidates.push_back(*sources.data / "Programs" / "MinGit" / "cmd");
        return candidates;
    }

    // Scripts and programs alike run directly: the kernel reads a script's "#!" line, so no
    // shell ever sees the arguments.
    ChildCommand tool_child(const std::string& program) const override {
        ChildCommand command;
        command.program = program;
        return command;
    }

    // GNU tar. What it unpacks becomes ours, with our umask, whoever owned the archive's entries
    // and whatever modes they carry (a tar run by root would keep both): nobody else may change
    // the node we run later. The user's settings for tar and xz are left out, since they can
    // change what is unpacked and where (TAR_OPTIONS="--absolute-names" would let an entry
    // leave the folder, which tar refuses by default).
    Unpacking unpack(const fs::path& archive, const fs::path& folder, TopFolder top) const override {
        ChildCommand tar;
        tar.program = "tar";
        tar.args({"-xf", utf8_from_path(archive), "-C", utf8_from_path(folder)});
        if (top == TopFolder::Drop) tar.arg("--strip-components=1");
        tar.args({"--no-same-owner", "--no-same-permissions"});
        for (const char* setting : {"TAR_OPTIONS", "XZ_OPT", "XZ_DEFAULTS"})
            tar.unset_env(setting);
        return tar;
    }
};

}  // namespace

std::shared_ptr<const PlatformProfile> system_platform_profile() {
    static const auto profile = std::make_shared<const LinuxProfile>();
    return profile;
}

}  // namespace velmarinx
