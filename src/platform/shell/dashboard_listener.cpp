#include "platform/shell/dashboard_listener.hpp"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/shell/dashboard_http_session.hpp"
#include "platform/shell/dashboard_limits.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

std::string net_error_text(const boost::system::error_code& ec) {
    if (ec.category() == boost::system::system_category()) return os_error_text(ec.value());
    return ec.message();
}

// Out of descriptors or memory: accepting again at once would only spin.
bool is_resource_exhaustion(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

DashboardListener::DashboardListener(asio::io_context& io)
    : io_(io), acceptor_(asio::make_strand(io)), retry_(acceptor_.get_executor()) {}

std::expected<std::shared_ptr<DashboardListener>, std::string> DashboardListener::open(asio::io_context& io,
                                                                                    std::uint16_t port) {
    auto listener = std::make_shared<DashboardListener>(io);
    if (auto bound = listener->bind(port); !bound) {
        return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + bound.error());
    }
    return listener;
}

std::expected<void, std::string> DashboardListener::bind(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    boost::system::error_code ec;
    acceptor_.assign(tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        return std::unexpected(net_error_text(ec));
    }
    // Lets a restarted companion bind while the old connections linger in TIME_WAIT.
    acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) acceptor_.non_blocking(true, ec);
    if (ec) return std::unexpected(net_error_text(ec));
    port_ = acceptor_.local_endpoint(ec).port();
    if (ec) return std::unexpected(net_error_text(ec));
    return {};
}

void DashboardListener::run(std::shared_ptr<DashboardState> state) {
    asio::dispatch(acceptor_.get_executor(), [self = shared_from_this(), state = std::move(state)]() mutable {
        self->state_ = std::move(state);
        self->wait_for_peer();
    });
}

void DashboardListener::stop() {
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->retry_.cancel();
        self->acceptor_.close(ignored);
    });
}

void DashboardListener::wait_for_peer() {
    acceptor_.async_wait(tcp::acceptor::wait_read,
                         beast::bind_front_handler(&DashboardListener::on_readable, shared_from_this()));
}

void DashboardListener::on_readable(beast::error_code ec) {
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
        log_line("warn", "app", "Dashboard server: waiting for connections failed: " + net_error_text(ec));
        return pause_accepting();
    }
    accept_pending();
}

void DashboardListener::accept_pending() {
    for (;;) {
        int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            if (error == EAGAIN || error == EWOULDBLOCK) return wait_for_peer();
            log_line("warn", "app", "Dashboard server: accepting a connection failed: " + os_error_text(error));
            return is_resource_exhaustion(error) ? pause_accepting() : wait_for_peer();
        }
        tcp::socket socket(asio::make_strand(io_));
        boost::system::error_code ec;
        socket.assign(tcp::v4(), fd, ec);
        if (ec) {
            ::close(fd);
            continue;
        }
        std::make_shared<DashboardHttpSession>(std::move(socket), state_)->run();
    }
}

void DashboardListener::pause_accepting() {
    retry_.expires_after(kDashboardAcceptRetryDelay);
    retry_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->wait_for_peer();
    });
}

}  // namespace vl
