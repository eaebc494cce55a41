#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "WebView2.h"
#include "framework/app_context.hpp"
#include "framework/command_handler.hpp"
#include "framework/webview2/com_handler.hpp"
#include "framework/webview2/loader.hpp"
#include "framework/webview2/ui_queue.hpp"
#include "framework/window_core.hpp"

namespace velmarinx::webview2 {

// Window `main`: a top-level window holding one WebView2 that shows the embedded front end from
// the app origin, with the page bridge over web messages, the opener, the navigation rules and
// the event delivery. Lives until the process ends; every method runs on the thread that made
// it, which runs the message loop.
class HostWindow final : public WindowCore {
  public:
    HostWindow(AppContext context, std::unique_ptr<CommandHandler> handler);

    // Asks the runtime for the web view's environment, then makes the window, still hidden, and
    // the web view in it; the window shows once the web view exists. The reason when start-up
    // fails at once.
    std::optional<std::string> start(CreateEnvironment create_environment);

    // Why start-up failed after start() returned, once the loop has been ended for it.
    const std::optional<std::string>& startup_failure() const { return startup_failure_; }

    // Posts one message to the page's bridge.
    void post_to_page(const std::string& message);

  private:
    // WindowCore
    void call_listener(std::uint64_t handler, const std::string& message) override;
    WindowFacts window_facts() override;
    bool toggle_dev_tools() override;
    void toggle_maximize() override;

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    std::optional<std::string> create_window();
    void fail_startup(std::string reason);
    HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
    void paint_background();
    HRESULT configure_view();
    void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
    void take_message(ICoreWebView2WebMessageReceivedEventArgs* args);
    void decide_navigation(const std::string& url, bool top_frame, BOOL* cancel);
    void fit_view();

    std::shared_ptr<UiQueue> queue_ = std::make_shared<UiQueue>();
    HWND window_ = nullptr;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    bool dev_tools_ = false;
    std::optional<std::string> startup_failure_;
};

}  // namespace velmarinx::webview2
