#pragma once

#include <windows.h>

#include <string>
#include <variant>

#include "WebView2.h"

namespace velmarinx::webview2 {

// The loader's entry that finds the installed WebView2 runtime and creates its environment.
using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

// The file name of the loader shipped beside the program.
inline constexpr const wchar_t* kLoaderFileName = L"WebView2Loader.dll";

// Loads WebView2Loader.dll from the program's own folder, and nowhere else (not the current
// folder, not PATH, where anyone could have put a file of that name), and finds its entry. It
// stays loaded until the process ends. The reason, on one line, when it cannot.
std::variant<CreateEnvironment, std::string> load_environment_entry();

// The text of a failed WebView2 call: the system's description and the code in hex.
std::string hresult_text(HRESULT result);

}  // namespace velmarinx::webview2
