#pragma once

#include "commands/toolkit/all_copies_lock.hpp"
#include "platform/known_folders.hpp"

namespace velmarinx {

// Installs and uninstalls share folders, temporary files and the PATH; holding this lock for the
// whole operation makes a second one wait until the first has ended, in this process or in
// another running copy of the program (through a lock file in `folders`' private temporary
// folder). Where that folder is refused or the file cannot be locked, the reason: the operation
// must not go on unguarded.
Result<AllCopiesLock> lock_install_operations(const KnownFolders& folders);

}  // namespace velmarinx
