/*
 * Reports the Windows version and the sizes of fixed disks through the SystemInfo interface. The
 * version is built from two registry values; both disk queries go through fixed_disk, so they
 * filter drives by the same rule. No state is kept, so each call asks the system afresh.
 */
#include <windows.h>

#include "platform/system_info.hpp"
#include "platform/windows/registry.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows_pure/windows_version.hpp"

namespace velmarinx {
namespace {

constexpr const wchar_t* kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::optional<DiskInfo> fixed_disk(const std::wstring& root) {
    if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return std::nullopt;
    ULARGE_INTEGER available{}, total{};
    // The available figure is what the calling user may still use, which a quota can make smaller
    // than the disk's free space. A total of zero counts as no disk.
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr) || total.QuadPart == 0)
        return std::nullopt;
    return DiskInfo{windows::utf8_from_wide(root), total.QuadPart, available.QuadPart};
}

class WindowsSystemInfo final : public SystemInfo {
  public:
    // "{major} ({build})" from the registry's CurrentVersion key.
    std::optional<std::string> os_version() const override {
        auto build = windows::read_registry_text(HKEY_LOCAL_MACHINE, kCurrentVersion, L"CurrentBuildNumber");
        std::optional<std::uint64_t> stored_major;
        if (auto stored = windows::read_registry_number(HKEY_LOCAL_MACHINE, kCurrentVersion,
                                                        L"CurrentMajorVersionNumber"))
            stored_major = *stored;
        return windows::windows_version_text(
            build.state == windows::RegistryText::State::Present ? build.value : "", stored_major);
    }

    // A drive root such as "C:\": only a fixed drive counts.
    std::optional<DiskInfo> disk(std::string_view mount_point) const override {
        return fixed_disk(windows::wide_from_utf8(mount_point));
    }

    std::vector<DiskInfo> disks() const override {
        std::vector<DiskInfo> disks;
        DWORD drives = GetLogicalDrives();
        for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
            // Bit 0 stands for A:, so a mask of 12 (binary 1100) leaves only C: and D: to be
            // asked.
            if ((drives & (1u << (letter - L'A'))) == 0) continue;
            if (auto disk = fixed_disk(std::wstring{letter, L':', L'\\'})) disks.push_back(std::move(*disk));
        }
        return disks;
    }
};

}  // namespace

std::shared_ptr<const SystemInfo> make_system_info() {
    return std::make_shared<WindowsSystemInfo>();
}

}  // namespace velmarinx
