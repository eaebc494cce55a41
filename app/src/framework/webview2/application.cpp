#include "framework/application.hpp"

#include <windows.h>

#include <memory>

#include "framework/webview2/host_window.hpp"
#include "framework/webview2/loader.hpp"

namespace velmarinx {

std::string run_application(AppContext context, std::unique_ptr<CommandHandler> handler) {
    // The web view and its handlers live in a single-threaded apartment on this thread, which
    // runs the message loop from here on.
    if (const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(com))
        return "cannot initialise COM: " + webview2::hresult_text(com);
    auto entry = webview2::load_environment_entry();
    if (auto* failure = std::get_if<std::string>(&entry)) return *failure;

    // The window lives until the process ends, which happens when it is closed.
    static std::unique_ptr<webview2::HostWindow> window;
    window = std::make_unique<webview2::HostWindow>(std::move(context), std::move(handler));
    if (auto failure = window->start(std::get<webview2::CreateEnvironment>(entry))) return *failure;

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (window->startup_failure()) return *window->startup_failure();
    return "the main loop ended";
}

}  // namespace velmarinx
