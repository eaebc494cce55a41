#include "platform/platform_profile.hpp"
#include "platform/tool_folders.hpp"
#include "platform/windows_pure/zip_archive.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> set_folder(const Environment& environment, const char* name) {
    auto value = environment.get(name);
    if (!value || value->empty()) return std::nullopt;
    return path_from_utf8(*value);
}

// Only the variable itself counts (no fallback to another folder): set, valid text, not empty,
// and absolute, since a relative one would name a folder below wherever the program runs.
std::optional<fs::path> usable_folder(const Environment& environment, const char* name) {
    auto value = environment.get(name);
    if (!value || value->empty() || !is_valid_utf8(*value)) return std::nullopt;
    fs::path folder = path_from_utf8(*value);
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

// fnm's newest Node.js: on Windows its programs lie in "installation" itself, not in a bin folder.
void newest_fnm_installation(std::vector<fs::path>& candidates, const fs::path& folder) {
    const std::size_t before = candidates.size();
    newest_fnm_node(candidates, folder);
    if (candidates.size() > before) candidates.back() = candidates.back().parent_path();
}

const NodeDistribution kNodeDistribution{
    "node-v22.22.0-win-x64.zip",
    "c97fa376d2becdc8863fcd3ca2dd9a83a9f3468ee7ccf7a6d076ec66a645c77a",
    "node-installer.zip",
    "node.exe",
    "",
};

// MinGit for 64-bit Windows, as the Git for Windows project publishes it for tag v2.53.0.windows.1.
const PortableGitRelease kPortableGit{
    "2.53.0",
    "MinGit-2.53.0-64-bit.zip",
    "82b562c918ec87b2ef5316ed79bb199e3a25719bb871a0f10294acf21ebd08cd",
    "mingit.zip",
    "cmd\\git.exe",
    "cmd",
    "/-/binary/git-for-windows/v2.53.0.windows.1/MinGit-2.53.0-64-bit.zip",
};

class WindowsProfile final : public PlatformProfile {
  public:
    std::string_view os_type() const override { return "windows"; }
    char path_list_separator() const override { return ';'; }
    std::string_view folder_separators() const override { return "\\/"; }
    bool stored_paths_hold_percent_references() const override { return true; }
    std::string_view primary_disk() const override { return "C:\\"; }
    const NodeDistribution& node_distribution() const override { return kNodeDistribution; }
    const PortableGitRelease& portable_git() const override { return kPortableGit; }
    // npm's Windows shims (.cmd, .ps1 and the sh one) lie in the prefix itself.
    fs::path npm_bin_folder(const fs::path& prefix) const override { return prefix; }

    // Under the roaming and the local application data folders.
    NpmUserFolders npm_user_folders(const Environment& environment, const KnownFolders&) const override {
        NpmUserFolders npm;
        if (auto roaming = usable_folder(environment, "APPDATA")) npm.global_commands = *roaming / L"npm";
        if (auto local = usable_folder(environment, "LOCALAPPDATA")) npm.cache = *local / L"npm-cache";
        return npm;
    }

    // The program-files folders are fixed texts on drive C:, as the installers put them there.
    std::vector<fs::path> tool_folders(const ToolFolderSources& sources) const override {
        const Environment& environment = sources.environment;
        auto local = set_folder(environment, "LOCALAPPDATA");
        // Without a profile folder these are relative, tested against the current folder.
        const fs::path profile = sources.home.value_or(fs::path());
        std::vector<fs::path> candidates{L"C:\\Program Files\\nodejs", L"C:\\Program Files (x86)\\nodejs"};
        if (auto roaming = set_folder(environment, "APPDATA")) candidates.push_back(*roaming / L"npm");
        if (auto prefix = sources.npm_prefix()) candidates.push_back(path_from_utf8(*prefix));
        if (auto nvm_home = set_folder(environment, "NVM_HOME")) candidates.push_back(*nvm_home);
        if (auto nvm_symlink = set_folder(environment, "NVM_SYMLINK")) candidates.push_back(*nvm_symlink);
        if (local) newest_fnm_installation(candidates, *local / L"fnm" / L"node-versions");
        if (auto fnm_dir = set_folder(environment, "FNM_DIR"))
            newest_fnm_installation(candidates, *fnm_dir / L"node-versions");
        candidates.push_back(profile / L".volta" / L"bin");
        candidates.push_back(profile / L"scoop" / L"shims");
        candidates.emplace_back(L"C:\\Program Files\\Git\\cmd");
        candidates.emplace_back(L"C:\\Program Files (x86)\\Git\\cmd");
        if (local) {
            candidates.push_back(*local / L"Programs" / L"MinGit" / L"cmd");
            candidates.push_back(*local / L"Programs" / L"nodejs");
        }
        return candidates;
    }

    // Programs run directly, found with PATHEXT; a batch file is never handed arguments (the
    // runner refuses it), since cmd.exe would read them as commands.
    ChildCommand tool_child(const std::string& program) const override {
        ChildCommand command;
        command.program = program;
        return command;
    }

    // Windows 10's own tar (bsdtar) reads zip archives, but older systems and Wine have none, and
    // PowerShell's Expand-Archive is slow, absent under Wine, and would need the paths in its
    // script's text: the archive is read here instead.
    Unpacking unpack(const fs::path& archive, const fs::path& folder, TopFolder top) const override {
        return windows::extract_zip(archive, folder, top == TopFolder::Drop ? 1 : 0);
    }
};

}  // namespace

std::shared_ptr<const PlatformProfile> system_platform_profile() {
    static const auto profile = std::make_shared<const WindowsProfile>();
    return profile;
}

}  // namespace velmarinx
