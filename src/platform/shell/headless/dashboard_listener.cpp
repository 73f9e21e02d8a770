#include "platform/shell/headless/dashboard_listener.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "platform/listener.hpp"
#include "platform/shell/headless/dashboard_http_session.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {

DashboardListener::DashboardListener(tcp::acceptor acceptor) : acceptor_(std::move(acceptor)) {}

std::expected<std::shared_ptr<DashboardListener>, std::string> DashboardListener::open(asio::io_context& io,
                                                                                    std::uint16_t port) {
    auto failed = [port](const std::string& error) {
        return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error);
    };
    auto acceptor = bind_tcp_listener(asio::make_strand(io), asio::ip::address_v4::loopback(), port);
    if (!acceptor) return failed(acceptor.error());
    boost::system::error_code ec;
    std::uint16_t bound_port = acceptor->local_endpoint(ec).port();
    if (ec) return failed(io_error_text(ec));
    auto listener = std::make_shared<DashboardListener>(std::move(*acceptor));
    listener->port_ = bound_port;
    return listener;
}

void DashboardListener::run(std::shared_ptr<DashboardState> state) {
    auto self = shared_from_this();
    asio::co_spawn(
        acceptor_.get_executor(),
        [self, state = std::move(state)]() -> asio::awaitable<void> {
            // Made outside the co_await: g++ 12 destroys temporaries of a
            // co_await expression twice.
            AcceptLog log{"app", "Dashboard server: accepting a connection failed"};
            auto accepting = accept_connections(self->acceptor_, std::move(log),
                                                [state](tcp::socket socket, tcp::endpoint) {
                                                    std::make_shared<DashboardHttpSession>(std::move(socket), state)->run();
                                                });
            auto ended = co_await std::move(accepting);
            if (ended) log_line("error", "app", "Dashboard server: accepting connections stopped: " + *ended);
        },
        asio::detached);
}

void DashboardListener::stop() {
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->acceptor_.close(ignored);
    });
}

}  // namespace vl
