#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/event_listeners.hpp"
#include "framework/outcome.hpp"
#include "framework/permission_grant.hpp"
#include "support/json.hpp"

namespace velmarinx {

// What the framework's own commands need of the window they run in.
class FrameworkHost {
  public:
    virtual ~FrameworkHost() = default;
    // Answers a "plugin:window|..." or "plugin:webview|..." query; none when it has no answer.
    virtual std::optional<Outcome> window_command(std::string_view name, const Json& args) = 0;
    // Delivers an event to every page listener of its name.
    virtual void emit(std::string_view event, const Json& payload) = 0;
    // Hands an address to the system's handler; the error text when that fails.
    virtual std::optional<std::string> open_url(const std::string& url) = 0;
};

struct AppIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

// The framework's built-in commands ("plugin:..."), run on the main thread once the grant has
// admitted the call. They answer at once.
class FrameworkCommands {
  public:
    FrameworkCommands(AppIdentity identity, const PermissionGrant& grant, FrameworkHost& host);

    Outcome call(std::string_view name, const Json& args);

    const EventListeners& listeners() const { return listeners_; }
    // A new page starts without subscriptions.
    void forget_listeners() { listeners_.clear(); }

  private:
    Outcome listen(const Json& args);
    Outcome unlisten(const Json& args);
    Outcome emit(const Json& args);
    Outcome open_url(const Json& args);

    AppIdentity identity_;
    const PermissionGrant& grant_;
    FrameworkHost& host_;
    EventListeners listeners_;
};

// The answers of the window's size and position queries: {"width","height"} and {"x","y"}, in
// physical pixels.
Json window_size_json(long width, long height);
Json window_position_json(long x, long y);

// The text an admitted command that this framework does not carry answers with.
std::string command_not_supported(std::string_view name);

}  // namespace velmarinx
