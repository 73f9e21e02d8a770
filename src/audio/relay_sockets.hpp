// The relay's sockets: binding its TCP listener and UDP socket, and the
// accept loop. Every descriptor is close-on-exec.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

namespace vl {

// A listening TCP socket (address reuse on) or the system's error text.
std::expected<boost::asio::ip::tcp::acceptor, std::string> bind_relay_tcp(const boost::asio::any_io_executor& executor,
                                                                          const boost::asio::ip::tcp::endpoint& at);

// A bound UDP socket (no address reuse: a port another program holds stays
// its own) or the system's error text.
std::expected<boost::asio::ip::udp::socket, std::string> bind_relay_udp(const boost::asio::any_io_executor& executor,
                                                                        const boost::asio::ip::udp::endpoint& at);

using RelayConnectionHandler = std::function<void(boost::asio::ip::tcp::socket, boost::asio::ip::tcp::endpoint)>;

// Accepts connections until the listener fails for good or the task is
// aborted. A failure that passes (a peer that gave up, a descriptor or memory
// limit, a signal) is logged and retried after a short pause.
boost::asio::awaitable<void> accept_relay_connections(boost::asio::ip::tcp::acceptor& acceptor,
                                                      RelayConnectionHandler on_connection);

}  // namespace vl
