#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/app_context.hpp"
#include "framework/command_handler.hpp"
#include "framework/event_sink.hpp"
#include "framework/framework_commands.hpp"
#include "framework/gtk/main_queue.hpp"

namespace velmarinx {

// Window `main`: a GTK window holding one web view that shows the embedded front end from the
// app origin, with the page bridge, the opener, the navigation rules and the event delivery.
// Lives until the process ends; every method runs on the GTK main thread.
class WebWindow final : public FrameworkHost {
  public:
    WebWindow(AppContext context, std::unique_ptr<CommandHandler> handler);
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    void show();

    // Runs the delivery of one event to every page listener of its name.
    void deliver(const std::string& event, const std::string& payload_json);

    // FrameworkHost
    std::optional<Outcome> window_command(std::string_view name, const Json& args) override;
    void emit(std::string_view event, const Json& payload) override;
    std::optional<std::string> open_url(const std::string& url) override;

  private:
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

    AppContext context_;
    std::unique_ptr<CommandHandler> handler_;
    std::shared_ptr<MainQueue> queue_ = std::make_shared<MainQueue>();
    std::shared_ptr<EventSink> events_;
    FrameworkCommands commands_;
    WebKitWebContext* web_context_ = nullptr;
    WebKitUserContentManager* content_manager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

}  // namespace velmarinx
