#include "platform/system_info.hpp"
#include "platform/linux/system_info_parsers.hpp"
#include "support/text.hpp"

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace velmarinx {
namespace {

std::optional<std::string> read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What statvfs tells of the file system holding `folder`; none for pseudo file systems (proc,
// sysfs, cgroup...), which hold no blocks and are no disks.
std::optional<DiskInfo> disk_holding(std::string folder) {
    struct statvfs stats {};
    if (statvfs(folder.c_str(), &stats) != 0 || stats.f_blocks == 0) return std::nullopt;
    const std::uint64_t unit = stats.f_frsize != 0 ? stats.f_frsize : stats.f_bsize;
    return DiskInfo{std::move(folder), static_cast<std::uint64_t>(stats.f_blocks) * unit,
                    static_cast<std::uint64_t>(stats.f_bavail) * unit};
}

class LinuxSystemInfo final : public SystemInfo {
  public:
    std::optional<std::string> os_version() const override {
        for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
            if (auto text = read_text(path)) {
                if (auto name = pretty_name_from_os_release(*text)) return name;
                break;
            }
        }
        utsname names{};
        if (uname(&names) == 0 && names.release[0] != '\0') return lossy_utf8(names.release);
        return std::nullopt;
    }

    std::optional<DiskInfo> disk(std::string_view mount_point) const override {
        // Only a listed mount point counts: statvfs of a plain folder would answer for the file
        // system that holds it.
        auto table = read_text("/proc/self/mounts");
        if (!table) return std::nullopt;
        const auto points = mount_points_from_mounts(*table);
        if (std::find(points.begin(), points.end(), mount_point) == points.end()) return std::nullopt;
        return disk_holding(std::string(mount_point));
    }

    std::vector<DiskInfo> disks() const override {
        std::vector<DiskInfo> disks;
        auto table = read_text("/proc/self/mounts");
        if (!table) return disks;
        for (auto& point : mount_points_from_mounts(*table)) {
            if (auto disk = disk_holding(std::move(point))) disks.push_back(std::move(*disk));
        }
        return disks;
    }
};

}  // namespace

std::shared_ptr<const SystemInfo> make_system_info() {
    return std::make_shared<LinuxSystemInfo>();
}

}  // namespace velmarinx
