// Listening sockets for the program's servers (pads, dashboard, audio relay):
// binding a TCP listener or a UDP socket, and the accept loop with its one
// error policy. Every socket is close-on-exec from the start, so that
// programs the companion starts never inherit one and hold its port past a
// restart.
//
// Errors are the system's text ("Address already in use (os error 98)");
// each server wraps it in its own message.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

namespace vl {

// After a failure that passes, accepting resumes after this pause.
inline constexpr std::chrono::milliseconds kAcceptRetryPause{100};

// A TCP listener on address:port (port 0 picks a free one), address reuse
// on, listening, non-blocking.
std::expected<boost::asio::ip::tcp::acceptor, std::string> bind_tcp_listener(
    const boost::asio::any_io_executor& executor, const boost::asio::ip::address_v4& address, std::uint16_t port);

// A UDP socket bound to address:port.
std::expected<boost::asio::ip::udp::socket, std::string> bind_udp_socket(
    const boost::asio::any_io_executor& executor, const boost::asio::ip::address_v4& address, std::uint16_t port);

// Called with each accepted connection: its socket, on a strand of its own,
// and the peer's address.
using AcceptHandler = std::function<void(boost::asio::ip::tcp::socket, boost::asio::ip::tcp::endpoint)>;

struct AcceptLog {
    std::string category;  // log category of the retry line
    std::string failure;   // what failed, for example "accepting a connection failed"
};

// Accepts connections on `acceptor` until it is closed or an accept fails
// for good. A failure that passes (the peer gave up, a descriptor or memory
// limit, a signal, an error already pending on the new connection) is logged
// as "<failure>, retrying: <error>" (level warn) and accepting resumes after
// kAcceptRetryPause. Out of descriptors, a spare one held for that moment
// accepts the waiting connection and closes it at once (logged as
// "<failure>: out of descriptors, <n> waiting connection(s) closed"), so
// that a listener short of descriptors refuses the newest instead of
// leaving everyone waiting. Returns the error text of the failure that ended the
// loop, nothing when the acceptor was closed or the task aborted. Each
// accepted socket gets a strand of its own on the acceptor's io_context.
// Run it on the acceptor's executor.
boost::asio::awaitable<std::optional<std::string>> accept_connections(boost::asio::ip::tcp::acceptor& acceptor,
                                                                     AcceptLog log, AcceptHandler on_accept);

// Whether an accept failure with this error number leaves the listener
// sound. Pure, for tests.
bool is_passing_accept_error(int error);

}  // namespace vl
