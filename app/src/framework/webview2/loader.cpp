/*
 * Finds the WebView2 loader beside the running program, loads it by its full path and returns the
 * entry that creates environments, or a text saying which step failed. The folder lookup feeds the
 * load, and the load feeds the entry lookup. The rest turns an HRESULT into readable text.
 */
#include "framework/webview2/loader.hpp"

#include <cstdio>
#include <vector>

#include "platform/windows/wide_text.hpp"

namespace velmarinx::webview2 {
namespace {

// The folder of the running program, with its trailing separator; empty when it cannot be told.
std::wstring program_folder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // A path that does not fit is cut and the buffer's size returned, so only a smaller length
        // proves it whole; otherwise the buffer doubles, 260 to 520 characters, and the call
        // repeats.
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            const std::size_t separator = path.find_last_of(L"\\/");
            return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string hresult_text(HRESULT result) {
    // For 0x80070005 the description is looked up for 5, while the hex shown stays 0x80070005.
    const auto code = static_cast<DWORD>(result);
    // Errors of the system's own calls carry its error code inside, which has the description.
    const DWORD described = HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : code;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
    std::string description = windows::system_error_text(described);
    return description.empty() ? std::string(hex) : description + " (" + hex + ")";
}

std::variant<CreateEnvironment, std::string> load_environment_entry() {
    const std::wstring folder = program_folder();
    if (folder.empty()) return "cannot find the program's own folder: " + windows::last_error_text();
    const std::wstring path = folder + kLoaderFileName;
    // The flags limit the search for the loader's own dependencies to its folder and System32; the
    // first flag requires a full path.
    HMODULE loader = LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (loader == nullptr)
        return "cannot load " + windows::utf8_from_wide(path) + ": " + windows::last_error_text();
    FARPROC entry = GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions");
    if (entry == nullptr)
        return "WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions: " +
               windows::last_error_text();
    return reinterpret_cast<CreateEnvironment>(reinterpret_cast<void*>(entry));
}

}  // namespace velmarinx::webview2
