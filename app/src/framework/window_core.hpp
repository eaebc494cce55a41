#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app_context.hpp"
#include "framework/bridge_message.hpp"
#include "framework/command_handler.hpp"
#include "framework/command_request.hpp"
#include "framework/event_sink.hpp"
#include "framework/framework_commands.hpp"

namespace velmarinx {

// What the window's queries read of it at one moment; sizes and positions in physical pixels.
struct WindowFacts {
    std::string title;
    long inner_width = 0;  // the web view's area
    long inner_height = 0;
    long outer_width = 0;  // the window with its frame
    long outer_height = 0;
    long inner_x = 0;  // the web view's area on the screen
    long inner_y = 0;
    long outer_x = 0;
    long outer_y = 0;
    double scale_factor = 1.0;
    bool focused = false;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool decorated = false;
    bool visible = false;
    bool enabled = false;
    bool always_on_top = false;
};

// What every window backend shares: the application's context and handler, the framework's own
// commands with the page's event listeners, the road from a page call to its route, the delivery
// of events to the listeners, and the answers of the window commands. A backend makes the window
// and its web view, turns the page's messages into calls, and supplies the few window calls
// below. Lives until the process ends; every method runs on the window's thread.
class WindowCore : public FrameworkHost {
  public:
    WindowCore(AppContext context, std::unique_ptr<CommandHandler> handler);
    WindowCore(const WindowCore&) = delete;
    WindowCore& operator=(const WindowCore&) = delete;

    // Runs the delivery of one event to every page listener of its name.
    void deliver(const std::string& event, const std::string& payload_json);

    // FrameworkHost
    std::optional<Outcome> window_command(std::string_view name, const Json& args) override;
    void emit(std::string_view event, const Json& payload) override;
    std::optional<std::string> open_url(const std::string& url) override;

  protected:
    // Answers one call of the app origin's page exactly once, through `reply`.
    void route(BridgeCall call, const std::shared_ptr<ReplyChannel>& reply);

    // Hands one event message to the page callback numbered `handler`.
    virtual void call_listener(std::uint64_t handler, const std::string& message) = 0;
    virtual WindowFacts window_facts() = 0;
    // Shows or hides the developer tools; false when this build's web view has none.
    virtual bool toggle_dev_tools() = 0;
    // Maximizes the window, or restores a maximized one; nothing when it cannot be maximized.
    virtual void toggle_maximize() = 0;

    AppContext context_;
    std::unique_ptr<CommandHandler> handler_;
    // The window as command bodies send events to it; the backend sets it up on its own queue.
    std::shared_ptr<EventSink> events_;
    FrameworkCommands commands_;
};

}  // namespace velmarinx
