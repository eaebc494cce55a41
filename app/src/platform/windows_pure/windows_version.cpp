#include "platform/windows_pure/windows_version.hpp"

#include "support/text.hpp"

namespace velmarinx::windows {
namespace {

// Windows 11 still calls itself 10 in the registry; its builds start here.
constexpr std::uint64_t kFirstWindows11Build = 22000;

}  // namespace

std::string windows_version_text(std::string_view build, std::optional<std::uint64_t> stored_major) {
    auto build_number = read_unsigned_decimal(build);
    const std::uint64_t major =
        build_number && *build_number >= kFirstWindows11Build ? 11 : stored_major.value_or(0);
    return std::to_string(major) + " (" + std::string(build) + ")";
}

}  // namespace velmarinx::windows
