#include "link/server_status.hpp"

namespace vl {

WsListenerState listener_state(const WsServerStatus& status) {
    return WsListenerState{.runningWsPort = status.runningPort, .wsReady = status.ready, .wsBindError = status.bindError};
}

}  // namespace vl
