#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmarinx {

// The page's event subscriptions: each a listener number, an event name and the page callback
// that receives the events. Kept on the main thread only.
class EventListeners {
  public:
    struct Listener {
        std::uint64_t id;
        std::string event;
        std::uint64_t handler;
    };

    std::uint64_t listen(std::string event, std::uint64_t handler);
    // Removing a listener that is not there does nothing.
    void unlisten(std::string_view event, std::uint64_t id);
    // Every listener of `event`, in the order they subscribed.
    std::vector<Listener> listeners_for(std::string_view event) const;
    void clear() { listeners_.clear(); }

  private:
    std::vector<Listener> listeners_;
    std::uint64_t next_id_ = 1;
};

// Event names are letters, digits and "-", "/", ":", "_"; nothing else reaches a listener.
bool valid_event_name(std::string_view name);

}  // namespace velmarinx
