#include <windows.h>

#include "platform/files.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide_text.hpp"

namespace velmarinx {

Result<void> write_whole_file(const std::filesystem::path& file, std::string_view content) {
    windows::UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return Failure{windows::last_error_text()};
    while (!content.empty()) {
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle.get(), content.data(), piece, &written, nullptr))
            return Failure{windows::last_error_text()};
        content.remove_prefix(written);
    }
    if (!CloseHandle(handle.release())) return Failure{windows::last_error_text()};
    return {};
}

}  // namespace velmarinx
