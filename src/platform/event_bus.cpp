#include "platform/event_bus.hpp"

#include <algorithm>

namespace vl {

EventBus::ListenerId EventBus::listen(std::string event, Handler handler) {
    std::lock_guard guard(lock_);
    ListenerId id = next_id_++;
    listeners_.push_back({id, std::move(event), std::move(handler)});
    return id;
}

void EventBus::unlisten(ListenerId id) {
    std::lock_guard guard(lock_);
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void EventBus::emit(std::string_view event, const Json& payload) {
    std::vector<Handler> matching;
    {
        std::lock_guard guard(lock_);
        for (const auto& l : listeners_) {
            if (l.event == event) matching.push_back(l.handler);
        }
    }
    // Called outside the lock so that a handler may listen or emit itself.
    for (auto& handler : matching) handler(payload);
}

}  // namespace vl
