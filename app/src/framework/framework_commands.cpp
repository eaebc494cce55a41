/*
 * Answers the "plugin:" commands by name: identity from stored texts, subscriptions from the
 * listener list, and events, addresses and window queries through the host. Commands with
 * arguments fetch a value, test that it is there, test its type and only then read it, because the
 * JSON getters throw on a wrong type. call does not ask the grant about the name, so admission
 * must come first; open_url alone consults the grant, about the address.
 */
#include "framework/framework_commands.hpp"

#include <utility>

namespace velmarinx {
namespace {

// The short command name used in argument errors: "listen" for "plugin:event|listen".
std::string short_name(std::string_view name) {
    std::size_t bar = name.find('|');
    // A name without a bar is used whole.
    return std::string(bar == std::string_view::npos ? name : name.substr(bar + 1));
}

// For "plugin:event|listen" and key "event" the text begins: invalid args `event` for command
// `listen`.
std::string invalid_args(std::string_view name, std::string_view key, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + short_name(name) +
           "`: " + std::string(cause);
}

// The argument under `key`, or nullptr when the call has none.
const Json* argument(const Json& args, std::string_view key) {
    // The args can be any JSON value, so an array or a text is treated as having no arguments. The
    // pointer returned leads into args and is good only while args lives unchanged; a key that
    // holds null still gives a pointer, not nullptr.
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

std::string missing(std::string_view name, std::string_view key) {
    return invalid_args(name, key,
                        "command " + short_name(name) + " missing required key " + std::string(key));
}

}  // namespace

Json window_size_json(long width, long height) {
    Json size = Json::object();
    size["width"] = width;
    size["height"] = height;
    return size;
}

Json window_position_json(long x, long y) {
    Json position = Json::object();
    position["x"] = x;
    position["y"] = y;
    return position;
}

std::string command_not_supported(std::string_view name) {
    return "Command " + std::string(name) + " is not supported";
}

// The grant and the host are kept by reference and must outlive this object.
FrameworkCommands::FrameworkCommands(AppIdentity identity, const PermissionGrant& grant, FrameworkHost& host)
    : identity_(std::move(identity)), grant_(grant), host_(host) {}

Outcome FrameworkCommands::call(std::string_view name, const Json& args) {
    if (name == "plugin:app|version") return Outcome::success(identity_.version);
    if (name == "plugin:app|name") return Outcome::success(identity_.name);
    if (name == "plugin:app|identifier") return Outcome::success(identity_.identifier);
    if (name == "plugin:event|listen") return listen(args);
    if (name == "plugin:event|unlisten") return unlisten(args);
    // emit_to shares the body of emit, which reads only the event and the payload, so the event
    // goes to the host without a target.
    if (name == "plugin:event|emit" || name == "plugin:event|emit_to") return emit(args);
    if (name == "plugin:opener|open_url") return open_url(args);
    // When the host has no answer, control falls through to the same "not supported" text that an
    // unknown name gets.
    if (name.starts_with("plugin:window|") || name.starts_with("plugin:webview|"))
        if (auto answer = host_.window_command(name, args)) return std::move(*answer);
    return Outcome::failure(command_not_supported(name));
}

Outcome FrameworkCommands::listen(const Json& args) {
    constexpr std::string_view kName = "plugin:event|listen";
    const Json* event = argument(args, "event");
    if (event == nullptr) return Outcome::failure(missing(kName, "event"));
    if (!event->is_string() || !valid_event_name(event->get_ref<const std::string&>()))
        return Outcome::failure(invalid_args(kName, "event", "expected a valid event name"));
    const Json* handler = argument(args, "handler");
    if (handler == nullptr) return Outcome::failure(missing(kName, "handler"));
    // The JSON library stores a parsed 7 as unsigned, but a 7 built from a signed value in code as
    // signed, so both forms are accepted. -1 and 1.5 are refused.
    if (!handler->is_number_unsigned() && !(handler->is_number_integer() && handler->get<long long>() >= 0))
        return Outcome::failure(invalid_args(kName, "handler", "expected a callback number"));
    // The answer is the new listener number, which the page later passes to unlisten as eventId.
    return Outcome::success(listeners_.listen(event->get<std::string>(), handler->get<std::uint64_t>()));
}

Outcome FrameworkCommands::unlisten(const Json& args) {
    constexpr std::string_view kName = "plugin:event|unlisten";
    const Json* event = argument(args, "event");
    if (event == nullptr) return Outcome::failure(missing(kName, "event"));
    // Only the type is tested here: a name that listen would refuse simply matches no listener.
    if (!event->is_string())
        return Outcome::failure(invalid_args(kName, "event", "expected a valid event name"));
    const Json* id = argument(args, "eventId");
    if (id == nullptr) return Outcome::failure(missing(kName, "eventId"));
    // is_number_integer holds for signed and unsigned values alike, but not for 1.0, which the
    // JSON library keeps as a float.
    if (!id->is_number_integer() || id->get<long long>() < 0)
        return Outcome::failure(invalid_args(kName, "eventId", "expected a listener number"));
    listeners_.unlisten(event->get_ref<const std::string&>(), id->get<std::uint64_t>());
    return Outcome::success(nullptr);
}

Outcome FrameworkCommands::emit(const Json& args) {
    constexpr std::string_view kName = "plugin:event|emit";
    const Json* event = argument(args, "event");
    if (event == nullptr) return Outcome::failure(missing(kName, "event"));
    if (!event->is_string() || !valid_event_name(event->get_ref<const std::string&>()))
        return Outcome::failure(invalid_args(kName, "event", "expected a valid event name"));
    const Json* payload = argument(args, "payload");
    // A missing payload is delivered as JSON null, so the event still goes out.
    host_.emit(event->get_ref<const std::string&>(), payload == nullptr ? Json() : *payload);
    return Outcome::success(nullptr);
}

Outcome FrameworkCommands::open_url(const Json& args) {
    constexpr std::string_view kName = "plugin:opener|open_url";
    const Json* url = argument(args, "url");
    if (url == nullptr) return Outcome::failure(missing(kName, "url"));
    if (!url->is_string()) return Outcome::failure(invalid_args(kName, "url", "expected a string"));
    // A null "with" counts as absent; any other value ends the call before the address is looked
    // at.
    if (const Json* with = argument(args, "with"); with != nullptr && !with->is_null())
        return Outcome::failure("Opening with a chosen program is not supported");
    const std::string& address = url->get_ref<const std::string&>();
    // Being allowed to run this command does not cover each address, so this one is tested before
    // the host is asked to open it.
    if (!opener_may_open(grant_, address)) return Outcome::failure("Not allowed to open URL " + address);
    if (auto failure = host_.open_url(address)) return Outcome::failure(*failure);
    return Outcome::success(nullptr);
}

}  // namespace velmarinx
