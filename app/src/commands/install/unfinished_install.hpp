#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "app/command_spec.hpp"
#include "framework/outcome.hpp"
#include "platform/known_folders.hpp"

namespace velmarinx {

// The installs whose interruption the next start must not take for a finished install: npm cut
// off half-way leaves a velmarin command that runs although the package's own install script
// never did.
enum class InstallKind { Node, Velmarin };

// "node", "velmarin".
std::string_view install_kind_name(InstallKind kind);
std::optional<InstallKind> install_kind_named(std::string_view name);

// Marks an install as under way for as long as it lives: a file in the user's data folder that
// names it, written when the install starts and removed when it ends however it ends. Only a
// program closed or killed mid-install leaves it behind. An install goes on without the mark
// when the file cannot be written.
class UnfinishedInstallMark {
  public:
    UnfinishedInstallMark(const KnownFolders& folders, InstallKind kind);
    ~UnfinishedInstallMark();
    UnfinishedInstallMark(const UnfinishedInstallMark&) = delete;
    UnfinishedInstallMark& operator=(const UnfinishedInstallMark&) = delete;

  private:
    std::optional<std::filesystem::path> file_;
    // The folders made for the file, deepest first: an install that ends leaves the folders as
    // it found them.
    std::vector<std::filesystem::path> made_folders_;
};

// unfinished_install: the install the program was closed or killed in ("node", "velmarin"), or
// null. It waits for an install another running copy has under way; what an interrupted install
// had downloaded into the temporary folder is removed. The mark itself stays until that install
// is run again and ends, so every start returns to it until then.
Outcome unfinished_install(const CommandCall& call);

}  // namespace velmarinx
