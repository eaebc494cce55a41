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
    // The file system mounted at exactly `mount_point` (as disks() would list it), asking about
    // that folder alone, so a mount elsewhere that never answers (a stale network or FUSE share)
    // cannot hold the answer up. None when nothing is mounted there, it holds no storage, or it
    // cannot be read.
    virtual std::optional<DiskInfo> disk(std::string_view mount_point) const = 0;
    // The mounted file systems with storage, in mount-table order. Asks every one of them, so one
    // that never answers holds the call up: ask disk() when one folder is what matters.
    virtual std::vector<DiskInfo> disks() const = 0;
};

// This machine's reader.
std::shared_ptr<const SystemInfo> make_system_info();

}  // namespace velmarinx
