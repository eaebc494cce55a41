#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/process.hpp"
#include "support/result.hpp"

namespace velmarinx {

// The Node.js release archive for this system and what is inside it.
struct NodeDistribution {
    std::string archive_name;    // as the download mirrors name it
    std::string archive_sha256;  // as the Node.js project publishes it for that archive
    std::string download_name;   // the temporary file the download is kept in
    std::string program;         // node, relative to the unpacked folder
    std::string bin_folder;      // the folder that goes on the PATH, relative to it ("" for itself)
};

// The portable Git this system installs where Git is missing. No `archive_name` means that no
// portable Git exists for the system.
struct PortableGitRelease {
    std::string version;
    std::string archive_name;    // as the sources name it
    std::string archive_sha256;  // as the Git project publishes it for that archive
    std::string download_name;   // the temporary file the archive is kept in
    std::string program;         // git, relative to the unpacked folder
    std::string path_folder;     // the folder that goes on the PATH, relative to it
    // Where an npm registry mirror keeps the archive among its release files, below its address.
    std::string release_mirror_path;
};

// Whether unpacking drops the archive's one top folder (as Node.js's release archives wrap their
// content in "node-v22.22.0-...") or puts every entry where the archive does.
enum class TopFolder { Drop, Keep };

// A child to run, or the result of work already done.
using Unpacking = std::variant<ChildCommand, Result<void>>;

// The folders npm keeps for this user when it runs from the portable Node.js. Each is none when
// its base is not known (or would be relative); none of them is created or checked.
struct NpmUserFolders {
    // Where npm puts the commands of globally installed packages, as the user's Path names it.
    std::optional<std::filesystem::path> global_commands;
    // npm's download cache.
    std::optional<std::filesystem::path> cache;
};

// What the candidate tool folders are made from.
struct ToolFolderSources {
    const Environment& environment;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> data;
    // npm's global prefix; asked only when a candidate needs it (it runs npm).
    std::function<std::optional<std::string>()> npm_prefix;
};

// What the command bodies must know about the operating system they run on, in one place: how
// lists of folders are written, where tools and npm's folders are, which Node.js archive fits,
// how it is unpacked and how a tool is started. Each system's values live under its own folder
// of platform/ (linux/linux_profile.cpp, windows/windows_profile.cpp); the build picks one.
//
// Where a system fact goes: a FACT (a value, or what follows from values handed in, such as the
// environment's variables or the known folders, calling the system for no more than a look into a
// folder it names, as tool_folders does for fnm's versions) is a member here, and the command
// bodies read it through `context.os.profile`, so a test can run another system's facts, or changed
// ones, on this machine. An OPERATION on the system (reading, replacing or locking a file, removing
// a folder, finding a program, starting a child) is a free function declared once in platform/*.hpp
// and defined in each system's folder, picked at link time; where a command's tests must stand in
// for one, it sits behind one of the interfaces of OsLayer (os_layer.hpp) instead.
class PlatformProfile {
  public:
    virtual ~PlatformProfile() = default;

    // The operating system's type as the environment check reports it.
    virtual std::string_view os_type() const = 0;
    // The separator of the entries in PATH and in the stored Paths.
    virtual char path_list_separator() const = 0;
    // The characters that separate a folder from its subfolders in a path's text.
    virtual std::string_view folder_separators() const = 0;
    // Whether %NAME% references in the stored Paths stand for variables' values (Windows keeps its
    // Path so); where not, a "%" is part of a folder's name.
    virtual bool stored_paths_hold_percent_references() const = 0;
    // The mount point (or drive root) of the disk the system runs from.
    virtual std::string_view primary_disk() const = 0;

    virtual const NodeDistribution& node_distribution() const = 0;
    virtual const PortableGitRelease& portable_git() const = 0;

    // Where npm puts the commands of its global packages under its global `prefix`.
    virtual std::filesystem::path npm_bin_folder(const std::filesystem::path& prefix) const = 0;
    // npm's folders for this user with the portable Node.js, from the variables of `environment`
    // and the known `folders`.
    virtual NpmUserFolders npm_user_folders(const Environment& environment,
                                            const KnownFolders& folders) const = 0;

    // The well-known folders where Node.js, npm's commands, version managers and Git are
    // installed, in the order they are searched; existing or not.
    virtual std::vector<std::filesystem::path> tool_folders(const ToolFolderSources& sources) const = 0;

    // A hidden child that runs the tool at `program` (a bare name, or a path found on the search
    // path); the caller adds the arguments and the PATH. The tool's arguments reach it unchanged.
    virtual ChildCommand tool_child(const std::string& program) const = 0;

    // How `archive` is unpacked into `folder` (made beforehand), with the archive's one top folder
    // dropped or kept: the child that does it, for the caller to run as a long install step, or,
    // where the system has no unpacker to start (Windows: none reads a zip archive there), the
    // result of unpacking it in this process, with the reason when it failed. Either way entries
    // that would leave `folder` are refused, what is unpacked becomes the user's own (not the
    // owners and modes the archive names), and none of the user's settings for the unpacker is read.
    virtual Unpacking unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                             TopFolder top) const = 0;
};

// The profile of the system this program was built for.
std::shared_ptr<const PlatformProfile> system_platform_profile();

}  // namespace velmarinx
