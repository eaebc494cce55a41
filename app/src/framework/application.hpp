#pragma once

#include <memory>
#include <string>

#include "framework/app_context.hpp"
#include "framework/command_handler.hpp"

namespace velmarinx {

// The entry every web-view backend defines; the build compiles one backend (CMake's
// VELMARINX_WEBVIEW_BACKEND: framework/gtk/ for WebKitGTK), so the program's start-up names no
// toolkit.

// Builds the application from the context: creates window `main`, serves the embedded front end
// to it, hands the page's calls of the application's commands to `handler` and runs the main
// loop on the calling thread. Closing the window calls handler->window_closed(), which ends the
// process. Returns only when the application cannot be built or run, with the reason.
std::string run_application(AppContext context, std::unique_ptr<CommandHandler> handler);

}  // namespace velmarinx
