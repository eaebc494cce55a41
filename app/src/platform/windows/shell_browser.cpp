#include "platform/windows/shell_browser.hpp"

// windows.h first: the shell headers below build on its declarations.
#include <windows.h>

#include <shellapi.h>

#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide_text.hpp"

namespace velmarinx {

Result<void> ShellBrowser::open(const std::string& url) const {
    std::wstring address = windows::wide_from_utf8(url);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: the call may come from a thread that ends soon after; FLAG_NO_UI: a failure is
    // reported to our caller, not shown in a box of the shell's.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = address.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return Failure{windows::last_error_text()};
    // Not awaited: the browser runs on its own.
    windows::UniqueHandle process(info.hProcess);
    return {};
}

}  // namespace velmarinx
