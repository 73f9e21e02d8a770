// The dashboard server's listening socket on 127.0.0.1, accepting through
// the shared listener helper (platform/listener.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "platform/shell/headless/dashboard_net.hpp"
#include "platform/shell/headless/dashboard_state.hpp"

namespace vl {

class DashboardListener final : public std::enable_shared_from_this<DashboardListener> {
public:
    // Binds and listens at once, so that a busy port is reported to the caller.
    static std::expected<std::shared_ptr<DashboardListener>, std::string> open(asio::io_context& io,
                                                                             std::uint16_t port);
    explicit DashboardListener(tcp::acceptor acceptor);

    std::uint16_t port() const { return port_; }
    void run(std::shared_ptr<DashboardState> state);
    // From any thread.
    void stop();

private:
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
};

}  // namespace vl
