#include "framework/gtk/application.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "framework/gtk/web_window.hpp"

namespace velmarinx {

std::string run_application(AppContext context, CommandHandler handler, UrlOpener opener) {
    if (!gtk_init_check(nullptr, nullptr)) return "cannot open the display";
    // The window lives until the process ends, which happens when it is closed.
    static std::unique_ptr<WebWindow> window;
    window = std::make_unique<WebWindow>(std::move(context), std::move(handler), std::move(opener));
    window->show();
    gtk_main();
    return "the main loop ended";
}

}  // namespace velmarinx
