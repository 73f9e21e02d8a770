// Application events: emitted and listened to by name inside the program
// (not the dashboard's events). Handlers run on the emitting thread, in the
// order they were added, and must only hand work on.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace vl {

class EventBus {
public:
    using Handler = std::function<void(const Json& payload)>;
    using ListenerId = std::uint64_t;

    ListenerId listen(std::string event, Handler handler);
    void unlisten(ListenerId id);
    void emit(std::string_view event, const Json& payload);

private:
    struct Listener {
        ListenerId id;
        std::string event;
        Handler handler;
    };
    std::mutex lock_;
    std::vector<Listener> listeners_;
    ListenerId next_id_ = 1;
};

}  // namespace vl
