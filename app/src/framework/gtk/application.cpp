#include "framework/application.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "framework/gtk/web_window.hpp"

namespace velmarinx {

std::string run_application(AppContext context, std::unique_ptr<CommandHandler> handler) {
#ifndef VELMARINX_TESTING
    // WebKit serves its remote inspector on the address either variable names, and through it
    // any process could run script in the page and so call every command. Only a test build may
    // be driven from outside. No other thread runs yet, so the environment may still change.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
#endif
    if (!gtk_init_check(nullptr, nullptr)) return "cannot open the display";
    // The window lives until the process ends, which happens when it is closed.
    static std::unique_ptr<WebWindow> window;
    window = std::make_unique<WebWindow>(std::move(context), std::move(handler));
    window->show();
    gtk_main();
    return "the main loop ended";
}

}  // namespace velmarinx
