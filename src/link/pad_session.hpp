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

namespace vl {

struct App;

// Ends when the connection has ended; the guard is released last.
asio::awaitable<void> serve_pad(App& app, WsStream ws, ClientGuard guard, tcp::endpoint peer,
                                const BroadcastSender& hub);

}  // namespace vl
