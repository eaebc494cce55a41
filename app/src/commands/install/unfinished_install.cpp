#include "commands/install/unfinished_install.hpp"

#include <system_error>

#include "app/app_identity.hpp"
#include "commands/install/portable_git_install.hpp"
#include "commands/toolkit/install_lock.hpp"
#include "platform/files.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// In the data folder, not the temporary one: an install left half-done stays so across a restart
// of the machine, which may empty the temporary folder.
std::optional<fs::path> mark_file(const KnownFolders& folders) {
    auto data = folders.data_dir();
    if (!data || !data->is_absolute()) return std::nullopt;
    return *data / path_from_utf8(kAppIdentifier) / "unfinished-install";
}

// The longest mark: the name of an install, with room for a line end.
constexpr std::size_t kMarkMaxBytes = 64;

// Only a regular file at the mark's own name is one: a link or a named pipe put there is read as
// no mark, and opening the name never waits.
std::optional<InstallKind> read_mark(const KnownFolders& folders) {
    auto file = mark_file(folders);
    if (!file) return std::nullopt;
    auto text = read_regular_file(*file, kMarkMaxBytes, LinkAtName::Refuse);
    if (!text || !text.value() || text.value()->size() > kMarkMaxBytes) return std::nullopt;
    return install_kind_named(trim_unicode(*text.value()));
}

// The archives an install downloads into the temporary folder; one cut off mid-download is
// useless, and each is some tens of megabytes.
void remove_partial_downloads(const CommandContext& context) {
    auto temp = context.os.folders->private_temp_dir();
    if (!temp) return;
    std::error_code ignored;
    fs::remove(temp.value() / path_from_utf8(context.os.profile->node_distribution().download_name), ignored);
    const std::string git_archive = portable_git_release(context).download_name;
    if (!git_archive.empty()) fs::remove(temp.value() / path_from_utf8(git_archive), ignored);
}

}  // namespace

std::string_view install_kind_name(InstallKind kind) {
    return kind == InstallKind::Node ? "node" : "velmarin";
}

std::optional<InstallKind> install_kind_named(std::string_view name) {
    for (InstallKind kind : {InstallKind::Node, InstallKind::Velmarin})
        if (install_kind_name(kind) == name) return kind;
    return std::nullopt;
}

UnfinishedInstallMark::UnfinishedInstallMark(const KnownFolders& folders, InstallKind kind) {
    auto file = mark_file(folders);
    if (!file) return;
    std::error_code ignored;
    for (fs::path folder = file->parent_path(); !folder.empty() && !fs::exists(folder, ignored);
         folder = folder.parent_path()) {
        made_folders_.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    fs::create_directories(file->parent_path(), ignored);
    // Made anew: whatever another program put at the name (a link, say) is taken away, not
    // written through.
    if (write_fresh_file(*file, install_kind_name(kind))) file_ = std::move(file);
}

UnfinishedInstallMark::~UnfinishedInstallMark() {
    if (!file_) return;
    std::error_code ignored;
    fs::remove(*file_, ignored);
    // Only while empty: whatever else has come to live there since stays.
    for (const fs::path& folder : made_folders_)
        fs::remove(folder, ignored);
}

Outcome unfinished_install(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (!read_mark(*context.os.folders)) return Outcome::success(nullptr);
    // A mark may be that of another running copy's install, which takes the mark away when it
    // ends: once no install runs, what is left is one that did not finish.
    auto operations = lock_install_operations(*context.os.folders);
    if (!operations) return Outcome::failure(operations.error());
    auto kind = read_mark(*context.os.folders);
    if (!kind) return Outcome::success(nullptr);
    remove_partial_downloads(context);
    return Outcome::success(std::string(install_kind_name(*kind)));
}

}  // namespace velmarinx
