#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "WebView2.h"
#include "framework/app_context.hpp"
#include "framework/command_handler.hpp"
#include "framework/event_sink.hpp"
#include "framework/framework_commands.hpp"
#include "framework/webview2/com_handler.hpp"
#include "framework/webview2/loader.hpp"
#include "framework/webview2/ui_queue.hpp"

namespace velmarinx::webview2 {

// Window `main`: a top-level window holding one WebView2 that shows the embedded front end from
// the app origin, with the page bridge over web messages, the opener, the navigation rules and
// the event delivery. Lives until the process ends; every method runs on the thread that made
// it, which runs the message loop.
class HostWindow final : public FrameworkHost {
  public:
    HostWindow(AppContext context, std::unique_ptr<CommandHandler> handler);
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Asks the runtime for the web view's environment, then makes the window, still hidden, and
    // the web view in it; the window shows once the web view exists. The reason when start-up
    // fails at once.
    std::optional<std::string> start(CreateEnvironment create_environment);

    // Why start-up failed after start() returned, once the loop has been ended for it.
    const std::optional<std::string>& startup_failure() const { return startup_failure_; }

    // Runs the delivery of one event to every page listener of its name.
    void deliver(const std::string& event, const std::string& payload_json);
    // Posts one message to the page's bridge.
    void post_to_page(const std::string& message);

    // FrameworkHost
    std::optional<Outcome> window_command(std::string_view name, const Json& args) override;
    void emit(std::string_view event, const Json& payload) override;
    std::optional<std::string> open_url(const std::string& url) override;

  private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    std::optional<std::string> create_window();
    void fail_startup(std::string reason);
    HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
    HRESULT configure_view();
    void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
    void take_message(ICoreWebView2WebMessageReceivedEventArgs* args);
    void decide_navigation(const std::string& url, bool top_frame, BOOL* cancel);
    void fit_view();

    AppContext context_;
    std::unique_ptr<CommandHandler> handler_;
    std::shared_ptr<UiQueue> queue_ = std::make_shared<UiQueue>();
    std::shared_ptr<EventSink> events_;
    FrameworkCommands commands_;
    HWND window_ = nullptr;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    bool dev_tools_ = false;
    std::optional<std::string> startup_failure_;
};

}  // namespace velmarinx::webview2
