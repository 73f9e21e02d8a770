// What the WebSocket server reports about its listener, read by the server
// information command and the tray menu.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "core/server_info.hpp"

namespace vl {

struct WsServerStatus {
    std::optional<ListenerBindError> bindError;
    std::optional<std::uint16_t> runningPort;
    bool ready = false;

    bool operator==(const WsServerStatus&) const = default;
};

// The fields as the server information reports them.
WsListenerState listener_state(const WsServerStatus& status);

class WsServerStatusCell {
public:
    void set_ws_server_status(WsServerStatus status) {
        std::lock_guard guard(lock_);
        status_ = std::move(status);
    }
    WsServerStatus ws_server_status() const {
        std::lock_guard guard(lock_);
        return status_;
    }

private:
    mutable std::mutex lock_;
    WsServerStatus status_;
};

}  // namespace vl
