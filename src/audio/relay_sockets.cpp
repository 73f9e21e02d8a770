#include "audio/relay_sockets.hpp"

#include <cerrno>
#include <chrono>

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/accept_policy.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;

// A close-on-exec, non-blocking socket of the given type.
std::expected<int, std::string> open_socket(int type) {
    int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    return fd;
}

template <class Socket, class Endpoint>
std::expected<void, std::string> assign_and_bind(Socket& socket, int fd, const Endpoint& at, bool reuse) {
    boost::system::error_code ec;
    socket.assign(at.protocol(), fd, ec);
    if (ec) {
        ::close(fd);
        return std::unexpected(io_error_text(ec));
    }
    if (reuse) socket.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) socket.bind(at, ec);
    if (ec) return std::unexpected(io_error_text(ec));
    return {};
}

}  // namespace

std::expected<tcp::acceptor, std::string> bind_relay_tcp(const asio::any_io_executor& executor, const tcp::endpoint& at) {
    auto fd = open_socket(SOCK_STREAM);
    if (!fd) return std::unexpected(fd.error());
    tcp::acceptor acceptor(executor);
    if (auto bound = assign_and_bind(acceptor, *fd, at, true); !bound) return std::unexpected(bound.error());
    boost::system::error_code ec;
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return std::unexpected(io_error_text(ec));
    return acceptor;
}

std::expected<udp::socket, std::string> bind_relay_udp(const asio::any_io_executor& executor, const udp::endpoint& at) {
    auto fd = open_socket(SOCK_DGRAM);
    if (!fd) return std::unexpected(fd.error());
    udp::socket socket(executor);
    if (auto bound = assign_and_bind(socket, *fd, at, false); !bound) return std::unexpected(bound.error());
    return socket;
}

asio::awaitable<void> accept_relay_connections(tcp::acceptor& acceptor, RelayConnectionHandler on_connection) {
    asio::steady_timer pause(acceptor.get_executor());
    for (;;) {
        boost::system::error_code ec;
        co_await acceptor.async_wait(tcp::acceptor::wait_read, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        for (;;) {
            tcp::endpoint peer;
            socklen_t length = static_cast<socklen_t>(peer.capacity());
            int fd = ::accept4(acceptor.native_handle(), peer.data(), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                peer.resize(length);
                // Each connection gets a strand of its own.
                tcp::socket connection(asio::make_strand(acceptor.get_executor()));
                connection.assign(tcp::v4(), fd, ec);
                if (ec) {
                    ::close(fd);
                    continue;
                }
                on_connection(std::move(connection), peer);
                continue;
            }
            int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) break;
            if (!is_passing_accept_error(error)) co_return;
            log_line("warn", "audio", "accepting a relay connection failed, retrying: " + os_error_text(error));
            pause.expires_after(kAcceptRetryPause);
            co_await pause.async_wait(asio::use_awaitable);
            break;
        }
    }
}

}  // namespace vl
