#include "platform/system_info.hpp"
#include "platform/linux/system_info_parsers.hpp"

#include <sys/statvfs.h>
#include <sys/utsname.h>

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
        if (uname(&names) == 0 && names.release[0] != '\0') return std::string(names.release);
        return std::nullopt;
    }

    std::vector<DiskInfo> disks() const override {
        std::vector<DiskInfo> disks;
        auto table = read_text("/proc/self/mounts");
        if (!table) return disks;
        for (auto& point : mount_points_from_mounts(*table)) {
            struct statvfs stats {};
            // Pseudo file systems (proc, sysfs, cgroup...) hold no blocks and are no disks.
            if (statvfs(point.c_str(), &stats) != 0 || stats.f_blocks == 0) continue;
            const std::uint64_t unit = stats.f_frsize != 0 ? stats.f_frsize : stats.f_bsize;
            disks.push_back({std::move(point), static_cast<std::uint64_t>(stats.f_blocks) * unit,
                             static_cast<std::uint64_t>(stats.f_bavail) * unit});
        }
        return disks;
    }
};

}  // namespace

std::shared_ptr<const SystemInfo> make_system_info() {
    return std::make_shared<LinuxSystemInfo>();
}

}  // namespace velmarinx
