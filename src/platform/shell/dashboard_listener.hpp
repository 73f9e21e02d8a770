// The dashboard server's listening socket on 127.0.0.1. Accepted sockets are
// close-on-exec from the start (accept4), so that programs the companion
// starts never inherit them and hold the port past a restart.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "platform/shell/dashboard_net.hpp"
#include "platform/shell/dashboard_state.hpp"

namespace vl {

class DashboardListener final : public std::enable_shared_from_this<DashboardListener> {
public:
    // Binds and listens at once, so that a busy port is reported to the caller.
    static std::expected<std::shared_ptr<DashboardListener>, std::string> open(asio::io_context& io,
                                                                             std::uint16_t port);
    explicit DashboardListener(asio::io_context& io);

    std::uint16_t port() const { return port_; }
    void run(std::shared_ptr<DashboardState> state);
    // From any thread.
    void stop();

private:
    std::expected<void, std::string> bind(std::uint16_t port);
    void wait_for_peer();
    void on_readable(beast::error_code ec);
    void accept_pending();
    void pause_accepting();

    asio::io_context& io_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    std::shared_ptr<DashboardState> state_;
    std::uint16_t port_ = 0;
};

}  // namespace vl
