#include <windows.h>

#include "platform/system_info.hpp"
#include "platform/windows/registry.hpp"
#include "platform/windows/wide_text.hpp"

namespace velmarinx {
namespace {

constexpr const wchar_t* kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// Windows 11 still calls itself 10 in the registry; its builds start here.
constexpr unsigned long long kFirstWindows11Build = 22000;

std::optional<unsigned long long> decimal(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

std::optional<DiskInfo> fixed_disk(const std::wstring& root) {
    if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return std::nullopt;
    ULARGE_INTEGER available{}, total{};
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr) || total.QuadPart == 0)
        return std::nullopt;
    return DiskInfo{windows::utf8_from_wide(root), total.QuadPart, available.QuadPart};
}

class WindowsSystemInfo final : public SystemInfo {
  public:
    // "{major} ({build})" from the registry's CurrentVersion key.
    std::optional<std::string> os_version() const override {
        auto build = windows::read_registry_text(HKEY_LOCAL_MACHINE, kCurrentVersion, L"CurrentBuildNumber");
        std::string build_text = build.state == windows::RegistryText::State::Present ? build.value : "";
        auto build_number = decimal(build_text);
        unsigned long long major = 0;
        if (build_number && *build_number >= kFirstWindows11Build) {
            major = 11;
        } else if (auto stored = windows::read_registry_number(HKEY_LOCAL_MACHINE, kCurrentVersion,
                                                               L"CurrentMajorVersionNumber")) {
            major = *stored;
        }
        return std::to_string(major) + " (" + build_text + ")";
    }

    // A drive root such as "C:\": only a fixed drive counts.
    std::optional<DiskInfo> disk(std::string_view mount_point) const override {
        return fixed_disk(windows::wide_from_utf8(mount_point));
    }

    std::vector<DiskInfo> disks() const override {
        std::vector<DiskInfo> disks;
        DWORD drives = GetLogicalDrives();
        for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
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
