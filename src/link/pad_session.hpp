// Serving one pad after its handshake: the greeting, then one writer that
// alone writes to the socket (hub broadcasts, the disconnect signal, replies
// for this pad alone) and one reader that hands the pad's messages to the
// dispatcher, until either side ends the connection.
#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "link/broadcast_channel.hpp"
#include "link/client_registry.hpp"
#include "link/ws_net.hpp"
#include "platform/descriptor_budget.hpp"

namespace vl {

struct App;

// Starts serving the pad on the stream's strand and returns at once: the task
// that accepted the connection ends here, so an idle pad holds no frame of
// it. The session releases the guard when it ends, and holds `share` until
// after its socket has closed (the share goes back last).
void serve_pad(App& app, WsStream ws, ClientGuard guard, tcp::endpoint peer, const BroadcastSender& hub,
               DescriptorShare share);

}  // namespace vl
