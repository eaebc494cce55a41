/*
 * Joins the page's calls, the framework's commands and the window's state, leaving the platform's
 * part to virtual methods. A call enters through route(), which passes it on with the handler, the
 * commands and the event sink; window commands come back through window_command(). Events leave by
 * emit() into the sink, while deliver() fans one event out to the listeners registered in the
 * commands. The backend must set the sink before calls are routed or events emitted.
 */
#include "framework/window_core.hpp"

#include <utility>

#include "framework/call_routing.hpp"

namespace velmarinx {
namespace {

// The web view fills the window and carries the label `main` as well.
constexpr const char* kWebviewLabel = "main";

// The window's yes-or-no queries and the fact each one answers with.
constexpr std::pair<std::string_view, bool WindowFacts::*> kFlagQueries[] = {
    {"plugin:window|is_focused", &WindowFacts::focused},
    {"plugin:window|is_maximized", &WindowFacts::maximized},
    {"plugin:window|is_minimized", &WindowFacts::minimized},
    {"plugin:window|is_fullscreen", &WindowFacts::fullscreen},
    {"plugin:window|is_resizable", &WindowFacts::resizable},
    {"plugin:window|is_maximizable", &WindowFacts::maximizable},
    {"plugin:window|is_minimizable", &WindowFacts::minimizable},
    {"plugin:window|is_closable", &WindowFacts::closable},
    {"plugin:window|is_decorated", &WindowFacts::decorated},
    {"plugin:window|is_visible", &WindowFacts::visible},
    {"plugin:window|is_enabled", &WindowFacts::enabled},
    {"plugin:window|is_always_on_top", &WindowFacts::always_on_top},
};

}  // namespace

// Members are built in their declared order, so commands_ can read the context already moved into
// context_. It receives *this while the backend's part does not exist yet, so the virtual methods
// must not be called through it during construction.
WindowCore::WindowCore(AppContext context, std::unique_ptr<CommandHandler> handler)
    : context_(std::move(context)),
      handler_(std::move(handler)),
      commands_(
          AppIdentity{context_.package.name, context_.package.version.text(), context_.config.identifier},
          context_.grant, *this) {}

// The routes are put together anew for each call, so they carry the sink as it stands then.
void WindowCore::route(BridgeCall call, const std::shared_ptr<ReplyChannel>& reply) {
    const CallRoutes routes{context_.channel_secret,
                            context_.grant,
                            CallOrigin{context_.config.main_window().label, kWebviewLabel, true},
                            *handler_,
                            commands_,
                            events_};
    route_call(std::move(call), reply, routes);
}

// Each listener gets a message of its own, because the text carries that listener's id. An event
// without listeners makes no call.
void WindowCore::deliver(const std::string& event, const std::string& payload_json) {
    for (const EventListeners::Listener& listener : commands_.listeners().listeners_for(event))
        call_listener(listener.handler, event_message(event, listener.id, payload_json));
}

void WindowCore::emit(std::string_view event, const Json& payload) {
    events_->emit(event, payload);
}

std::optional<std::string> WindowCore::open_url(const std::string& url) {
    return handler_->open_url(url);
}

// None means the command has no answer here: its name is unknown, or the web view has no developer
// tools. Commands that succeed without a value answer with JSON null.
std::optional<Outcome> WindowCore::window_command(std::string_view name, const Json&) {
    if (name == "plugin:webview|internal_toggle_devtools") {
        if (!toggle_dev_tools()) return std::nullopt;
        return Outcome::success(nullptr);
    }
    if (name == "plugin:window|internal_toggle_maximize") {
        toggle_maximize();
        return Outcome::success(nullptr);
    }

    // One reading serves the whole answer, so paired values such as width and height come from the
    // same moment. The toggles above return before it, as they need no facts.
    const WindowFacts facts = window_facts();
    if (name == "plugin:window|title") return Outcome::success(facts.title);
    // The web view fills the window, so both names share one answer.
    if (name == "plugin:window|inner_size" || name == "plugin:webview|webview_size")
        return Outcome::success(window_size_json(facts.inner_width, facts.inner_height));
    if (name == "plugin:window|outer_size")
        return Outcome::success(window_size_json(facts.outer_width, facts.outer_height));
    if (name == "plugin:window|inner_position")
        return Outcome::success(window_position_json(facts.inner_x, facts.inner_y));
    if (name == "plugin:window|outer_position")
        return Outcome::success(window_position_json(facts.outer_x, facts.outer_y));
    if (name == "plugin:window|scale_factor") return Outcome::success(facts.scale_factor);
    // Each row pairs a full command name with a member pointer: "plugin:window|is_visible" answers
    // with facts.visible. A new yes-or-no query needs a row in the table and a field to point to.
    for (const auto& [query, fact] : kFlagQueries) {
        if (name == query) return Outcome::success(facts.*fact);
    }
    return std::nullopt;
}

}  // namespace velmarinx
