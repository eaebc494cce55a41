#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/app_context.hpp"
#include "framework/command_handler.hpp"
#include "framework/gtk/main_queue.hpp"
#include "framework/window_core.hpp"

namespace velmarinx {

// Window `main`: a GTK window holding one web view that shows the embedded front end from the
// app origin, with the page bridge, the opener, the navigation rules and the event delivery.
// Lives until the process ends; every method runs on the GTK main thread.
class WebWindow final : public WindowCore {
  public:
    WebWindow(AppContext context, std::unique_ptr<CommandHandler> handler);

    void show();

  private:
    // WindowCore
    void call_listener(std::uint64_t handler, const std::string& message) override;
    WindowFacts window_facts() override;
    bool toggle_dev_tools() override;
    void toggle_maximize() override;

    static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_view_close(WebKitWebView* view, gpointer self);
    static void on_window_destroy(GtkWidget* widget, gpointer self);
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);

    void serve(WebKitURISchemeRequest* request);
    void take_call(JSCValue* message, WebKitScriptMessageReply* reply);
    void add_user_scripts();

    std::shared_ptr<MainQueue> queue_ = std::make_shared<MainQueue>();
    WebKitWebContext* web_context_ = nullptr;
    WebKitUserContentManager* content_manager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

}  // namespace velmarinx
