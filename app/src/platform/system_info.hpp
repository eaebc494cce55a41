#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarinx {

struct DiskInfo {
    std::string mount_point;
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;  // what an unprivileged user may still write
};

// What the environment checks read about the machine.
class SystemInfo {
  public:
    virtual ~SystemInfo() = default;
    // The operating system's version text, none when it cannot be read.
    virtual std::optional<std::string> os_version() const = 0;
    // The mounted file systems with storage, in mount-table order.
    virtual std::vector<DiskInfo> disks() const = 0;
};

// This machine: /etc/os-release PRETTY_NAME, else the kernel release; the disks from
// /proc/self/mounts.
std::shared_ptr<const SystemInfo> make_system_info();

// PRETTY_NAME of an os-release text, unquoted; none when absent or empty.
std::optional<std::string> pretty_name_from_os_release(std::string_view text);

// The mount points of a mounts table (/proc/self/mounts), in order, octal escapes ("\040")
// decoded; a mount point mounted over again appears once, at its last place.
std::vector<std::string> mount_points_from_mounts(std::string_view text);

}  // namespace velmarinx
