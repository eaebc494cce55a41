/*
 * Derives npm's per-user folders from the known folders; a missing or relative base leaves its
 * field as it was default-made.
 */
#include "platform/npm_folders.hpp"

namespace velmarinx {

NpmUserFolders npm_user_folders(const Environment&, const KnownFolders& folders) {
    NpmUserFolders npm;
    if (auto data = folders.data_dir(); data && data->is_absolute())
        npm.global_commands = *data / "Programs" / "nodejs" / "bin";
    if (auto home = folders.home(); home && home->is_absolute()) npm.cache = *home / ".npm";
    return npm;
}

}  // namespace velmarinx
