// The connection task: takes one TCP connection accepted on the WebSocket
// port from its first byte. A blob transfer (told apart by its first bytes,
// which stay unread) goes to the blob handler; every other connection is a
// pad, which is registered, taken through its opening handshake and handed
// to its pad session (pad_session.hpp), which greets and serves it.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "link/broadcast_channel.hpp"
#include "platform/descriptor_budget.hpp"

namespace vl {

struct App;

// `share` is the connection's part of the descriptor budget, given back
// when the connection has ended.
boost::asio::awaitable<void> handle_connection(boost::asio::ip::tcp::socket socket,
                                               boost::asio::ip::tcp::endpoint peer, BroadcastSender hub,
                                               DescriptorShare share, App& app);

}  // namespace vl
