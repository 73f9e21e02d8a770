#include "link/ws_server.hpp"

#include <cerrno>
#include <chrono>
#include <expected>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/connection.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"
#include "platform/accept_policy.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

using tcp = asio::ip::tcp;

asio::awaitable<std::uint16_t> configured_port(App& app) {
    auto config = co_await run_blocking(app.runtime.blocking_pool(),
                                        [&app] { return app.core.server_config.load_server_config(app.config_dir()); });
    if (config) co_return config->wsPort;
    log_line("warn", "app", "load server config failed, using defaults: " + config.error());
    co_return kDefaultWsPort;
}

// A listener on 0.0.0.0:port, close-on-exec, or the system's error text.
std::expected<tcp::acceptor, std::string> bind_listener(const asio::any_io_executor& executor, std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    tcp::acceptor acceptor(executor);
    boost::system::error_code ec;
    acceptor.assign(tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        return std::unexpected(io_error_text(ec));
    }
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(tcp::endpoint(asio::ip::address_v4::any(), port), ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return std::unexpected(io_error_text(ec));
    return acceptor;
}

void report_bind_failure(LinkState& link, std::uint16_t port, const std::string& error) {
    std::string message = ws_bind_error_message(port, error);
    log_line("error", "ws", message);
    link.server_status.set_ws_server_status({ListenerBindError{port, message}, std::nullopt, false});
    link.events.send("server-error", Json{{"port", port}, {"error", message}});
}

void report_listening(LinkState& link, std::uint16_t port, const std::string& address) {
    log_line("info", "ws", "listening on ws://" + address);
    link.server_status.set_ws_server_status({std::nullopt, port, true});
    link.events.send("server-ready", Json{{"port", port}});
}

// Starts the connection task of one accepted descriptor, on a strand of its own.
void start_connection(App& app, int fd, const tcp::endpoint& peer, const BroadcastSender& hub) {
    tcp::socket socket(asio::make_strand(app.runtime.io()));
    boost::system::error_code ec;
    socket.assign(tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        return;
    }
    auto executor = socket.get_executor();
    asio::co_spawn(executor, handle_connection(std::move(socket), peer, hub, app), asio::detached);
}

enum class AcceptOutcome { drained, pause, stop };

// Accepts every pending connection.
AcceptOutcome accept_pending(App& app, tcp::acceptor& acceptor, const BroadcastSender& hub) {
    for (;;) {
        tcp::endpoint peer;
        socklen_t length = static_cast<socklen_t>(peer.capacity());
        int fd = ::accept4(acceptor.native_handle(), peer.data(), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            peer.resize(length);
            start_connection(app, fd, peer, hub);
            continue;
        }
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) return AcceptOutcome::drained;
        if (!is_passing_accept_error(error)) return AcceptOutcome::stop;
        log_line("warn", "ws", "accepting a connection failed, retrying: " + os_error_text(error));
        return AcceptOutcome::pause;
    }
}

asio::awaitable<void> accept_loop(App& app, tcp::acceptor& acceptor, BroadcastSender hub) {
    asio::steady_timer pause(acceptor.get_executor());
    for (;;) {
        boost::system::error_code ec;
        co_await acceptor.async_wait(tcp::acceptor::wait_read, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        switch (accept_pending(app, acceptor, hub)) {
            case AcceptOutcome::drained:
                break;
            case AcceptOutcome::pause:
                pause.expires_after(kAcceptRetryPause);
                co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                break;
            case AcceptOutcome::stop:
                // Open connections keep running and keep receiving broadcasts.
                co_return;
        }
    }
}

}  // namespace

std::string ws_bind_error_message(std::uint16_t port, const std::string& error) {
    return "Failed to bind WebSocket TCP port " + std::to_string(port) + ": " + error;
}

asio::awaitable<void> run_ws_server(App& app) {
    LinkState& link = *app.link;
    std::uint16_t port = co_await configured_port(app);
    link.server_status.set_ws_server_status({});
    std::string address = "0.0.0.0:" + std::to_string(port);
    auto acceptor = bind_listener(co_await asio::this_coro::executor, port);
    if (!acceptor) {
        report_bind_failure(link, port, acceptor.error());
        co_return;
    }
    report_listening(link, port, address);
    BroadcastSender hub(kHubCapacity);
    co_await link.WS_HUB.install_sender(hub);
    co_await accept_loop(app, *acceptor, std::move(hub));
}

}  // namespace vl
