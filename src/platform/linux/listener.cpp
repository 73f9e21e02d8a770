#include "platform/listener.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;

// A close-on-exec socket of `type`, assigned to a socket object of `Socket`.
template <class Socket, class Protocol>
std::expected<void, std::string> open_socket(Socket& socket, Protocol protocol, int type) {
    int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    boost::system::error_code ec;
    socket.assign(protocol, fd, ec);
    if (ec) {
        ::close(fd);
        return std::unexpected(io_error_text(ec));
    }
    return {};
}

enum class AcceptOutcome { drained, pause, stop };

struct AcceptResult {
    AcceptOutcome outcome;
    int error = 0;
    std::size_t shed = 0;  // connections closed at once for want of a descriptor
};

// A descriptor held back for the moment the process runs out: given up to
// accept the connection that waits, which is closed at once, and taken
// again. Without it a listener out of descriptors could neither take nor
// refuse anyone, and its waiting connections would hold on unanswered.
class SpareDescriptor {
public:
    SpareDescriptor() : fd_(open_spare()) {}
    SpareDescriptor(const SpareDescriptor&) = delete;
    SpareDescriptor& operator=(const SpareDescriptor&) = delete;
    ~SpareDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Accepts one waiting connection and closes it; false without a spare
    // or when nothing could be accepted.
    bool shed_one(int listener) {
        if (fd_ < 0) fd_ = open_spare();
        if (fd_ < 0) return false;
        ::close(fd_);
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) ::close(fd);
        fd_ = open_spare();
        return fd >= 0;
    }

private:
    static int open_spare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }
    int fd_;
};

// Every executor of the program is one of an io_context's (or a strand on it).
asio::io_context& io_context_of(tcp::acceptor& acceptor) {
    return static_cast<asio::io_context&>(asio::query(acceptor.get_executor(), asio::execution::context));
}

// Accepts every pending connection; out of descriptors, sheds the
// connection that waits (the newest work) with the spare.
AcceptResult accept_pending(tcp::acceptor& acceptor, const AcceptHandler& on_accept, SpareDescriptor& spare) {
    asio::io_context& io = io_context_of(acceptor);
    std::size_t shed = 0;
    for (;;) {
        tcp::endpoint peer;
        socklen_t length = static_cast<socklen_t>(peer.capacity());
        int fd = ::accept4(acceptor.native_handle(), peer.data(), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) return {AcceptOutcome::drained, 0, shed};
            if ((error == EMFILE || error == ENFILE) && spare.shed_one(acceptor.native_handle())) {
                ++shed;
                continue;
            }
            return {is_passing_accept_error(error) ? AcceptOutcome::pause : AcceptOutcome::stop, error, shed};
        }
        peer.resize(length);
        tcp::socket socket(asio::make_strand(io));
        boost::system::error_code ec;
        socket.assign(tcp::v4(), fd, ec);
        if (ec) {
            ::close(fd);
            continue;
        }
        on_accept(std::move(socket), peer);
    }
}

}  // namespace

bool is_passing_accept_error(int error) {
    switch (error) {
        case EINTR:
        case ECONNABORTED:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

std::expected<tcp::acceptor, std::string> bind_tcp_listener(const asio::any_io_executor& executor,
                                                            const asio::ip::address_v4& address, std::uint16_t port) {
    tcp::acceptor acceptor(executor);
    if (auto opened = open_socket(acceptor, tcp::v4(), SOCK_STREAM); !opened) return std::unexpected(opened.error());
    boost::system::error_code ec;
    // Lets a restarted companion bind while the old connections linger in TIME_WAIT.
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(tcp::endpoint(address, port), ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) acceptor.non_blocking(true, ec);
    if (ec) return std::unexpected(io_error_text(ec));
    return acceptor;
}

std::expected<udp::socket, std::string> bind_udp_socket(const asio::any_io_executor& executor,
                                                        const asio::ip::address_v4& address, std::uint16_t port) {
    udp::socket socket(executor);
    if (auto opened = open_socket(socket, udp::v4(), SOCK_DGRAM); !opened) return std::unexpected(opened.error());
    boost::system::error_code ec;
    socket.bind(udp::endpoint(address, port), ec);
    if (ec) return std::unexpected(io_error_text(ec));
    return socket;
}

asio::awaitable<std::optional<std::string>> accept_connections(tcp::acceptor& acceptor, AcceptLog log,
                                                               AcceptHandler on_accept) {
    asio::steady_timer pause(acceptor.get_executor());
    SpareDescriptor spare;
    for (;;) {
        boost::system::error_code ec;
        co_await acceptor.async_wait(tcp::acceptor::wait_read, asio::redirect_error(asio::use_awaitable, ec));
        if (!acceptor.is_open() || ec == asio::error::operation_aborted) co_return std::nullopt;
        if (ec) co_return io_error_text(ec);
        AcceptResult accepted = accept_pending(acceptor, on_accept, spare);
        if (accepted.shed > 0) {
            log_line("warn", log.category,
                     log.failure + ": out of descriptors, " + std::to_string(accepted.shed) +
                         " waiting connection(s) closed");
        }
        if (accepted.outcome == AcceptOutcome::stop) co_return os_error_text(accepted.error);
        if (accepted.outcome == AcceptOutcome::pause) {
            log_line("warn", log.category, log.failure + ", retrying: " + os_error_text(accepted.error));
            pause.expires_after(kAcceptRetryPause);
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
    }
}

}  // namespace vl
