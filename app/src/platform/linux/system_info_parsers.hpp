#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarinx {

// PRETTY_NAME of an os-release text, unquoted, as UTF-8 (ill-formed bytes replaced by U+FFFD);
// none when absent or empty.
std::optional<std::string> pretty_name_from_os_release(std::string_view text);

// The mount points of a mounts table (/proc/self/mounts; fields split on single spaces), in
// order, octal escapes ("\040") decoded; a mount point mounted over again appears once, at its
// last place.
std::vector<std::string> mount_points_from_mounts(std::string_view text);

}  // namespace velmarinx
