#include "audio/relay_listener.hpp"

#include <chrono>
#include <string_view>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "audio/audio_state.hpp"
#include "audio/relay_layout.hpp"
#include "audio/relay_session_start.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "platform/runtime.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

using tcp = asio::ip::tcp;
using udp = asio::ip::udp;
using namespace asio::experimental::awaitable_operators;

constexpr std::chrono::milliseconds kUdpReceiveRetryPause{10};

asio::awaitable<void> run_registration_loop(RelaySessions& sessions, RelayUdpSocket& socket) {
    std::array<std::uint8_t, kRelayDatagramReadLimit> buffer{};
    asio::steady_timer pause(co_await asio::this_coro::executor);
    for (;;) {
        udp::endpoint source;
        boost::system::error_code ec;
        std::size_t size = co_await socket.socket().async_receive_from(
            asio::buffer(buffer), source, asio::redirect_error(asio::use_awaitable, ec));
        if (ec == asio::error::operation_aborted) co_return;
        if (ec) {
            pause.expires_after(kUdpReceiveRetryPause);
            co_await pause.async_wait(asio::use_awaitable);
            continue;
        }
        auto reply = relay_registration_reply(sessions, RelayByteView(buffer.data(), size), source);
        // A reply that cannot be sent is lost like any datagram.
        if (reply) (void)socket.send_to(source, *reply);
    }
}

// Ends when the listener fails for good (logged) or the task is aborted.
asio::awaitable<void> run_accept_loop(tcp::acceptor& tcp, RelayConnectionHandler on_connection) {
    AcceptLog log{"audio", "accepting a relay connection failed"};
    auto accepting = accept_connections(tcp, std::move(log), std::move(on_connection));
    auto ended = co_await std::move(accepting);
    if (ended) log_line("error", "audio", "accepting relay connections stopped: " + *ended);
}

struct BoundRelay {
    tcp::acceptor listener;
    SharedRelayUdpSocket udp_socket;
};

// Binds both sockets of the relay port; without TCP nothing runs, without
// UDP the relay runs on TCP alone.
std::expected<BoundRelay, std::string> bind_relay_port(const asio::any_io_executor& executor) {
    const std::string address = "0.0.0.0:" + std::to_string(kRelayPort);
    auto tcp_socket = bind_tcp_listener(executor, asio::ip::address_v4::any(), kRelayPort);
    if (!tcp_socket) {
        return std::unexpected(
            key_with_owned_detail("natv.audioBind", std::to_string(kRelayPort) + ": " + tcp_socket.error()));
    }
    log_line("info", "audio", "listening on tcp://" + address);
    BoundRelay bound{std::move(*tcp_socket), nullptr};
    // No address reuse: a UDP port another program holds stays its own.
    auto udp_socket = bind_udp_socket(executor, asio::ip::address_v4::any(), kRelayPort);
    if (!udp_socket) {
        log_line("warn", "audio",
                 "udp port " + std::to_string(kRelayPort) + " unavailable, v2 clients will use tcp: " + udp_socket.error());
    } else {
        log_line("info", "audio", "listening on udp://0.0.0.0:" + std::to_string(kRelayPort));
        bound.udp_socket = std::make_shared<RelayUdpSocket>(std::move(*udp_socket));
    }
    return bound;
}

}  // namespace

std::optional<std::array<std::uint8_t, kRelayAckSize>> relay_registration_reply(RelaySessions& sessions,
                                                                                RelayByteView datagram,
                                                                                const udp::endpoint& source) {
    auto registration = read_relay_registration(datagram);
    if (!registration) return std::nullopt;
    if (sessions.hand_over_address(registration->session_id, source) != RelaySessions::Handover::delivered) {
        return std::nullopt;
    }
    return encode_registration_ack(*registration);
}

asio::awaitable<void> run_relay_listener(tcp::acceptor tcp, SharedRelayUdpSocket udp, RelaySessions& sessions,
                                         RelayConnectionHandler on_connection) {
    auto accept_loop = run_accept_loop(tcp, std::move(on_connection));
    if (!udp) {
        co_await std::move(accept_loop);
        co_return;
    }
    co_await (std::move(accept_loop) || run_registration_loop(sessions, *udp));
}

asio::awaitable<std::optional<std::string>> sync_audio_relay(App& app, const Json& layout) {
    AudioState& audio = *app.audio;
    auto turn = co_await audio.relay_sync.enter();
    bool needed = layout_has_relay_button(layout);
    if (needed == audio.RELAY_LISTENER.running()) co_return std::nullopt;
    if (auto task = audio.RELAY_LISTENER.take()) {
        // Its sessions run on until their own connections end.
        task->abort();
        co_await task->finished();
    }
    audio.RELAY_UDP_SOCKET.clear();
    if (!needed) co_return std::nullopt;

    auto executor = app.runtime.executor();
    auto bound = bind_relay_port(executor);
    if (!bound) co_return bound.error();
    audio.RELAY_UDP_SOCKET.put(bound->udp_socket);
    // Sessions are independent of the listener: nothing of theirs is kept.
    auto start_session = [&app](tcp::socket connection, tcp::endpoint peer) {
        start_relay_session(app, std::move(connection), peer);
    };
    audio.RELAY_LISTENER.put(RelayListenerTask::spawn(
        executor, run_relay_listener(std::move(bound->listener), bound->udp_socket, audio.RELAY_SESSIONS, start_session)));
    co_return std::nullopt;
}

asio::awaitable<void> start_audio_relay_task(App& app) {
    ConfigDir dir = app.config_dir();
    Json layout =
        co_await run_blocking(app.runtime.blocking_pool(), [&app, &dir] { return app.core.layout.current(dir)->usable(); });
    if (auto error = co_await sync_audio_relay(app, layout)) log_line("error", "audio", "start audio server failed: " + *error);
}

}  // namespace vl
