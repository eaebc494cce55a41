/*
 * Keeps the subscriptions in one list in order of arrival and picks them out by exact event name.
 * listeners_for returns copies, so a caller may add or remove listeners while it walks the result.
 */
#include "framework/event_listeners.hpp"

#include <algorithm>

namespace velmarinx {

std::uint64_t EventListeners::listen(std::string event, std::uint64_t handler) {
    // Numbers start at 1, and clear() does not reset them, so a number from an earlier page cannot
    // remove a newer listener.
    std::uint64_t id = next_id_++;
    listeners_.push_back(Listener{id, std::move(event), handler});
    return id;
}

void EventListeners::unlisten(std::string_view event, std::uint64_t id) {
    // Both must match: the right number under another event name removes nothing.
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
}

std::vector<EventListeners::Listener> EventListeners::listeners_for(std::string_view event) const {
    std::vector<Listener> found;
    std::copy_if(listeners_.begin(), listeners_.end(), std::back_inserter(found),
                 [&](const Listener& l) { return l.event == event; });
    return found;
}

bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '/' || c == ':' || c == '_';
    });
}

}  // namespace velmarinx
