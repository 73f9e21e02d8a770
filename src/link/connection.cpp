#include "link/connection.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/app.hpp"
#include "link/blob_socket.hpp"
#include "link/link_limits.hpp"
#include "link/link_state.hpp"
#include "link/origin_rule.hpp"
#include "link/pad_session.hpp"
#include "link/pending_connections.hpp"
#include "link/sniff.hpp"
#include "link/ws_net.hpp"
#include "platform/socket_state.hpp"
#include "util/clock.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

using namespace asio::experimental::awaitable_operators;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Waits until the socket is ready for `what` (to read: data, or the peer's
// end; an error: the connection failed or is shut down both ways) or the
// deadline passes; false on the deadline or an error of the wait.
asio::awaitable<bool> ready_before(tcp::socket& socket, tcp::socket::wait_type what,
                                   std::chrono::steady_clock::time_point deadline) {
    asio::steady_timer timer(socket.get_executor(), deadline);
    auto first = co_await (socket.async_wait(what, use_tuple) || timer.async_wait(use_tuple));
    if (first.index() != 0) co_return false;
    auto [ec] = std::get<0>(first);
    co_return !ec;
}

// Until it is reset, the socket counts as readable only with more than
// `bytes` bytes waiting (or once the peer has finished or failed).
void wake_when_more_than(tcp::socket& socket, std::size_t bytes) {
    boost::system::error_code ignored;
    socket.set_option(tcp::socket::receive_low_watermark(static_cast<int>(bytes + 1)), ignored);
}

// During the sniff the socket's own calls never wait: a look at its bytes
// after a wake-up that brought none must not hold a runtime thread. On every
// way out, its wake-up is put back to any byte and its calls to waiting.
struct SniffMode {
    tcp::socket& socket;
    explicit SniffMode(tcp::socket& s) : socket(s) {
        boost::system::error_code ignored;
        socket.non_blocking(true, ignored);
    }
    ~SniffMode() {
        wake_when_more_than(socket, 0);
        boost::system::error_code ignored;
        socket.non_blocking(false, ignored);
    }
};

// Looks at up to ten first bytes without consuming them, for at most the
// sniff window. A beginning of a blob request is looked at again only when
// more bytes have come: the socket's low watermark is set just past what is
// already there, so the wait ends on the next byte, not on the bytes that
// are waiting. A peer that has stopped sending part-way cannot complete the
// request; its verdict waits for the window's end like any other, unless
// the connection fails or is evicted meanwhile.
asio::awaitable<SniffVerdict> sniff_first_bytes(tcp::socket& socket) {
    auto deadline = std::chrono::steady_clock::now() + kSniffWindow;
    SniffMode mode(socket);
    std::array<char, kSniffLength> bytes{};
    std::size_t seen = 0;
    for (;;) {
        bool readable = co_await ready_before(socket, tcp::socket::wait_read, deadline);
        if (!readable) co_return SniffVerdict::pad;
        boost::system::error_code ec;
        std::size_t count = socket.receive(asio::buffer(bytes), tcp::socket::message_peek, ec);
        if (ec == asio::error::would_block) continue;  // woken without a byte: wait again
        if (ec) co_return SniffVerdict::pad;
        SniffVerdict verdict = classify_first_bytes(std::string_view(bytes.data(), count));
        if (verdict != SniffVerdict::undecided) co_return verdict;
        if (std::chrono::steady_clock::now() >= deadline) co_return SniffVerdict::pad;
        if (count == seen && peer_finished_sending(socket.native_handle())) {
            co_await ready_before(socket, tcp::socket::wait_error, deadline);
            co_return SniffVerdict::pad;
        }
        seen = count;
        wake_when_more_than(socket, count);
    }
}

asio::awaitable<void> hand_to_blob_handler(App& app, tcp::socket socket, PendingTicket pending) {
    if (const BlobHandler& handler = app.link->blob_handler) {
        BlobSocket blob{std::move(socket), std::move(pending)};
        co_await handler(app, std::move(blob));
        co_return;
    }
    pending.release();
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

std::optional<std::string_view> header(const http::request<http::empty_body>& request, http::field field) {
    auto found = request.find(field);
    if (found == request.end()) return std::nullopt;
    return std::string_view(found->value().data(), found->value().size());
}

asio::awaitable<void> refuse_forbidden(WsStream& ws, const http::request<http::empty_body>& request) {
    http::response<http::string_body> response{http::status::forbidden, request.version()};
    response.set(http::field::content_type, "text/plain");
    response.keep_alive(false);
    response.body() = "Forbidden";
    response.prepare_payload();
    co_await http::async_write(ws.next_layer(), response, use_tuple);
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_send, ignored);
}

// The opening handshake itself: the request, the Origin rule, the upgrade.
asio::awaitable<std::expected<void, std::string>> read_and_accept_handshake(WsStream& ws, std::string_view pc_name) {
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    auto [read_error, size] = co_await http::async_read(ws.next_layer(), buffer, parser, use_tuple);
    if (read_error) co_return std::unexpected(io_error_text(read_error));
    http::request<http::empty_body> request = parser.release();
    auto origin = header(request, http::field::origin);
    if (!handshake_origin_allowed(origin, header(request, http::field::host), pc_name)) {
        co_await refuse_forbidden(ws, request);
        co_return std::unexpected("Origin not allowed: " + std::string(*origin));
    }
    auto [accept_error] = co_await ws.async_accept(request, use_tuple);
    if (accept_error) co_return std::unexpected(io_error_text(accept_error));
    co_return std::expected<void, std::string>{};
}

// The server side of the opening handshake, any path, no subprotocol and no
// extension, within the handshake deadline. A browser page from elsewhere is
// refused with 403 before the upgrade.
asio::awaitable<std::expected<void, std::string>> accept_handshake(WsStream& ws, std::string_view pc_name) {
    auto& stream = beast::get_lowest_layer(ws);
    stream.expires_after(kHandshakeDeadline);
    auto result = co_await read_and_accept_handshake(ws, pc_name);
    stream.expires_never();
    co_return result;
}

std::uint64_t registration_time(const App& app) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, app.clock.unix_millis()));
}

// What a connection evicted from the pending ones is told in its log line.
constexpr std::string_view kEvictedText = "too many connections waiting for their handshake, the oldest is dropped";

std::string peer_text(const tcp::endpoint& peer) { return peer.address().to_string() + ":" + std::to_string(peer.port()); }

}  // namespace

// `share` goes back when the task ends, after the socket closed, or with the
// pad session it is handed to.
asio::awaitable<void> handle_connection(tcp::socket socket, tcp::endpoint peer, BroadcastSender hub,
                                       DescriptorShare share, App& app) {
    LinkState& link = *app.link;
    WsStream ws(std::move(socket));
    tcp::socket& raw = beast::get_lowest_layer(ws).socket();
    // Made after the stream, so that it is released before the stream closes
    // the descriptor that an eviction shuts down.
    int descriptor = raw.native_handle();
    PendingTicket pending =
        link.pending.admit(peer.address().to_string(), [descriptor] { shut_down_both_ways(descriptor); });
    SniffVerdict verdict = co_await sniff_first_bytes(raw);
    if (pending.evicted()) {
        link.shed_waiting.note(peer.address().to_string());
        co_return;
    }
    if (verdict == SniffVerdict::blob) {
        // Still pending until its head is complete: a head that trickles in
        // holds a descriptor as long as a silent socket does.
        co_await hand_to_blob_handler(app, ws.next_layer().release_socket(), std::move(pending));
        co_return;
    }
    std::string conn = peer_text(peer);
    ClientGuard guard = link.clients.register_client(conn, registration_time(app));
    auto accepted = co_await accept_handshake(ws, link.pc_host_name());
    pending.release();
    if (pending.evicted()) accepted = std::unexpected(std::string(kEvictedText));
    if (!accepted) {
        boost::system::error_code ignored;
        raw.close(ignored);
        guard.release();
        log_line("warn", "ws", "connection " + conn + " failed: " + accepted.error());
        co_return;
    }
    log_line("info", "ws", "client connected: " + conn);
    serve_pad(app, std::move(ws), std::move(guard), peer, hub, std::move(share));
}

}  // namespace vl
