// Where the listener hands every accepted relay connection.
#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace vl {

struct App;

// Starts a relay session task for the connection, on the connection's own
// strand; the listener keeps nothing of it.
void start_relay_session(App& app, boost::asio::ip::tcp::socket connection, boost::asio::ip::tcp::endpoint peer);

}  // namespace vl
