// Where the listener hands every accepted relay connection.
#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace vl {

struct App;

// Relay sessions are not served yet: the connection is closed at once.
void start_relay_session(App& app, boost::asio::ip::tcp::socket connection, boost::asio::ip::tcp::endpoint peer);

}  // namespace vl
