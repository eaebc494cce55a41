#pragma once

#include "commands/all_copies_lock.hpp"
#include "platform/known_folders.hpp"

namespace velmarinx {

// Installs and uninstalls share folders, temporary files and the PATH; holding this lock for the
// whole operation makes a second one wait until the first has ended, in this process or in
// another running copy of the program (through a lock file in `folders`' private temporary
// folder; where that cannot be had, only this process's operations wait for each other).
AllCopiesLock lock_install_operations(const KnownFolders& folders);

}  // namespace velmarinx
