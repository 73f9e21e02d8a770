#include "platform/single_instance.hpp"

#include "platform/dirs.hpp"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "util/error_text.hpp"
#include "util/json.hpp"
#include "util/log.hpp"

namespace vl {
namespace asio = boost::asio;
using local_stream = asio::local::stream_protocol;

namespace {

constexpr std::size_t kMaxHandOver = 1 << 20;
constexpr auto kHandOverPatience = std::chrono::seconds(5);

std::string hand_over_text(const SecondLaunch& launch) {
    Json message = {{"args", launch.args}, {"cwd", launch.cwd}};
    return dump_compact(message) + "\n";
}

std::optional<SecondLaunch> parse_hand_over(std::string_view line) {
    auto message = parse_strict(line);
    if (!message || !message->is_object()) return std::nullopt;
    SecondLaunch launch;
    auto args = message->find("args");
    if (args != message->end() && args->is_array()) {
        for (const auto& a : *args) {
            if (a.is_string()) launch.args.push_back(a.get<std::string>());
        }
    }
    auto cwd = message->find("cwd");
    if (cwd != message->end() && cwd->is_string()) launch.cwd = cwd->get<std::string>();
    return launch;
}

bool peer_is_same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// The later launch: connect, send, wait for the acknowledgement.
std::expected<void, std::string> hand_over(const std::filesystem::path& socket_path, const SecondLaunch& launch) {
    auto deadline = std::chrono::steady_clock::now() + kHandOverPatience;
    std::string last_error = "no answer";
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return std::unexpected(os_error_text(errno));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            std::string text = hand_over_text(launch);
            bool sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
            char ack = 0;
            bool acknowledged = sent && ::recv(fd, &ack, 1, 0) == 1;
            ::close(fd);
            if (acknowledged) return {};
            last_error = "the running instance did not answer";
        } else {
            last_error = os_error_text(errno);
            ::close(fd);
        }
        // The running instance may still be setting up its listener.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::unexpected("cannot reach the running instance: " + last_error);
}

}  // namespace

struct SingleInstance::Impl {
    int lock_fd = -1;
    std::filesystem::path socket_path;
    std::shared_ptr<local_stream::acceptor> acceptor;

    ~Impl() {
        if (acceptor) {
            boost::system::error_code ignored;
            acceptor->close(ignored);
        }
        if (lock_fd >= 0) ::close(lock_fd);
    }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SingleInstance::~SingleInstance() = default;

namespace {

asio::awaitable<void> serve_one(local_stream::socket peer, SingleInstance::Callback callback) {
    if (!peer_is_same_user(peer.native_handle())) co_return;
    asio::streambuf buffer(kMaxHandOver);
    boost::system::error_code ec;
    std::size_t n = co_await asio::async_read_until(peer, buffer, '\n', asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    std::string line(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + n);
    auto launch = parse_hand_over(line);
    if (!launch) co_return;
    callback(std::move(*launch));
    co_await asio::async_write(peer, asio::buffer("k", 1), asio::redirect_error(asio::use_awaitable, ec));
}

asio::awaitable<void> accept_loop(std::shared_ptr<local_stream::acceptor> acceptor, SingleInstance::Callback callback) {
    for (;;) {
        boost::system::error_code ec;
        local_stream::socket peer = co_await acceptor->async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
        if (ec) continue;
        asio::co_spawn(acceptor->get_executor(), serve_one(std::move(peer), callback), asio::detached);
    }
}

}  // namespace

std::expected<SingleInstance::Outcome, std::string> SingleInstance::acquire(const std::filesystem::path& runtime_dir,
                                                                            asio::io_context& io,
                                                                            const SecondLaunch& launch,
                                                                            Callback callback,
                                                                            std::unique_ptr<SingleInstance>& holder) {
    if (auto ok = ensure_private_dir(runtime_dir); !ok) return std::unexpected(ok.error());
    auto impl = std::make_unique<Impl>();
    impl->socket_path = runtime_dir / "instance.sock";
    if (impl->socket_path.string().size() >= sizeof(sockaddr_un{}.sun_path)) {
        return std::unexpected("runtime folder path too long: " + runtime_dir.string());
    }
    auto lock_path = runtime_dir / "instance.lock";
    impl->lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (impl->lock_fd < 0) return std::unexpected("cannot open " + lock_path.string() + ": " + os_error_text(errno));
    if (::flock(impl->lock_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return std::unexpected(os_error_text(errno));
        if (auto sent = hand_over(impl->socket_path, launch); !sent) return std::unexpected(sent.error());
        return Outcome::handed_over;
    }
    // We hold the lock, so a socket file left behind is stale.
    ::unlink(impl->socket_path.c_str());
    try {
        impl->acceptor = std::make_shared<local_stream::acceptor>(io, local_stream::endpoint(impl->socket_path.string()));
    } catch (const boost::system::system_error& e) {
        return std::unexpected("cannot listen on " + impl->socket_path.string() + ": " + e.code().message());
    }
    ::chmod(impl->socket_path.c_str(), 0600);
    asio::co_spawn(io, accept_loop(impl->acceptor, std::move(callback)), asio::detached);
    holder.reset(new SingleInstance(std::move(impl)));
    return Outcome::primary;
}

}  // namespace vl
