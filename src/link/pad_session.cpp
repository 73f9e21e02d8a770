#include "link/pad_session.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <random>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/envelope.hpp"
#include "link/hello.hpp"
#include "link/link_limits.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"
#include "platform/socket_state.hpp"
#include "platform/wakeup.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// A read buffer grown past this by a large message is given back afterwards.
inline constexpr std::size_t kKeptReadBufferBytes = 64u << 10;
// How long a closing handshake may take before the connection is dropped.
inline constexpr std::chrono::seconds kCloseTimeout{5};
// How often a write under way is looked at for bytes the pad has taken.
inline constexpr std::chrono::seconds kWriteWatchPeriod{1};

void configure_open_stream(WsStream& ws) {
    ws.read_message_max(kMaxMessageBytes);
    ws.auto_fragment(false);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kCloseTimeout;  // after the opening handshake, this bounds the close
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
}

bool is_end_of_input(const boost::system::error_code& ec) {
    return ec == websocket::error::closed || ec == asio::error::eof;
}

class PadSession : public std::enable_shared_from_this<PadSession> {
public:
    PadSession(App& app, WsStream ws, ClientGuard guard, const tcp::endpoint& peer, const BroadcastSender& hub,
               DescriptorShare share)
        : share_(std::move(share)),
          app_(app),
          link_(*app.link),
          ws_(std::move(ws)),
          guard_(std::move(guard)),
          wake_(std::make_shared<Wakeup>(ws_.get_executor())),
          hub_(hub.subscribe(wake_->waker())),
          outbox_(std::make_shared<TextQueue>(wake_->waker())),
          // Bounded by the reader, which waits while it is full.
          direct_(std::make_shared<TextQueue>(wake_->waker(), SIZE_MAX)),
          watch_timer_(ws_.get_executor()),
          context_(app, guard_.conn(), peer.address().to_string(), peer.port(), OutboxSender(outbox_), direct_),
          random_(std::random_device{}()) {
        guard_.kick()->set_waker(wake_->waker());
        configure_open_stream(ws_);
    }

    asio::awaitable<void> run() {
        co_await greet();
        asio::co_spawn(ws_.get_executor(), [self = shared_from_this()] { return self->read_frames(); },
                       asio::detached);
        co_await write_until_done();
        co_await wait_for_reader();
        finish();
    }

private:
    enum class Source { hub, kick, outbox, direct };

    const std::string& addr() const { return guard_.conn(); }

    asio::awaitable<bool> write_text(std::string_view text) {
        ws_.text(true);
        writing_ = true;
        note_write_progress(std::nullopt);  // the watch reads the count at its next look
        watch_while_writing();
        auto [ec, size] = co_await ws_.async_write(asio::buffer(text.data(), text.size()), use_tuple);
        writing_ = false;
        co_return !ec;
    }

    int descriptor() { return beast::get_lowest_layer(ws_).socket().native_handle(); }

    void note_write_progress(std::optional<std::uint64_t> taken) {
        taken_by_peer_ = taken;
        write_progress_ = std::chrono::steady_clock::now();
    }

    // Starts the write watch unless it still runs from an earlier write.
    void watch_while_writing() {
        if (watching_ || finished_) return;
        watching_ = true;
        look_again_later();
    }

    // A timer with a plain handler rather than a task: a pad holds no
    // coroutine frames for its watch.
    void look_again_later() {
        watch_timer_.expires_after(kWriteWatchPeriod);
        watch_timer_.async_wait([self = shared_from_this()](const boost::system::error_code&) { self->look_at_write(); });
    }

    // Closes a pad whose socket has taken no byte for the stall limit while
    // a write waits on it: a pad that reads nothing holds no memory for long.
    // The watch ends at the first look that finds no write under way, so an
    // idle pad holds no timer; the next write starts it again.
    void look_at_write() {
        if (finished_ || !writing_) {
            watching_ = false;
            return;
        }
        auto taken = bytes_taken_by_peer(descriptor());
        if (!taken || taken != taken_by_peer_) {
            note_write_progress(taken);
        } else if (std::chrono::steady_clock::now() - write_progress_ >= kWriteStallLimit) {
            if (!stopping_) {
                stopping_ = true;
                log_line("warn", "ws",
                         "client " + addr() + " took no byte for " + std::to_string(kWriteStallLimit.count()) +
                             " s, closing");
            }
            close_socket();
            watching_ = false;
            return;
        }
        look_again_later();
    }

    // The layout as stored now; a failed write shows on the next one. The
    // text of an unchanged file is had here (one stat); only a file to read
    // again goes to the blocking pool, so a burst of pads does not start a
    // pool thread each.
    asio::awaitable<void> send_sync_layout() {
        LayoutMemo& memo = link_.sync_layout_message;
        auto text = memo.rendered_if_kept(app_.core.layout, app_.config_dir());
        if (!text) {
            text = co_await run_blocking(app_.runtime.blocking_pool(), [&app = app_, &memo] {
                return memo.rendered(app.core.layout, app.config_dir());
            });
        }
        co_await write_text(*text);
    }

    asio::awaitable<void> greet() {
        std::string hello = encode_ws_message("hello", hello_payload(link_.pc_host_name()));
        co_await write_text(hello);
        co_await send_sync_layout();
    }

    asio::awaitable<void> write_until_done() {
        while (running_) {
            wake_->clear();
            bool taken = co_await take_one();
            if (taken) continue;
            if (reader_done_) break;
            co_await wake_->wait();
        }
        stopping_ = true;
        writer_done_ = true;
    }

    // Handles one ready source, chosen at random among the ready ones so
    // that none starves the others; false when none is ready.
    asio::awaitable<bool> take_one() {
        std::array<Source, 4> order{Source::hub, Source::kick, Source::outbox, Source::direct};
        std::ranges::shuffle(order, random_);
        for (Source source : order) {
            bool taken = false;
            switch (source) {
                case Source::hub: taken = co_await take_broadcast(); break;
                case Source::kick: taken = co_await take_kick(); break;
                case Source::outbox: taken = co_await take_queued(*outbox_); break;
                case Source::direct: taken = co_await take_queued(*direct_); break;
            }
            if (taken) co_return true;
        }
        co_return false;
    }

    asio::awaitable<bool> take_broadcast() {
        BroadcastReceive received = hub_->try_receive();
        switch (received.kind) {
            case BroadcastReceive::Kind::empty:
                co_return false;
            case BroadcastReceive::Kind::message:
                if (context_.standby() && !reaches_pad_in_standby(*received.text)) co_return true;
                running_ = co_await write_text(*received.text);
                co_return true;
            case BroadcastReceive::Kind::lagged:
                log_line("warn", "ws",
                         "client " + addr() + " lagged by " + std::to_string(received.lost) +
                             " messages, resyncing layout");
                co_await send_sync_layout();
                co_return true;
            case BroadcastReceive::Kind::closed:
                running_ = false;
                co_return true;
        }
        co_return false;
    }

    asio::awaitable<bool> take_kick() {
        if (!guard_.kick()->take()) co_return false;
        log_line("info", "ws", "client " + addr() + " disconnected from dashboard");
        stopping_ = true;
        std::string kicked = encode_ws_message("kicked");
        co_await write_text(kicked);
        // Gone from the list now; the closing handshake may take its time.
        guard_.release();
        co_await ws_.async_close(websocket::close_reason{}, use_tuple);
        running_ = false;
        co_return true;
    }

    asio::awaitable<bool> take_queued(TextQueue& queue) {
        if (stop_if_replies_pile_up()) co_return true;
        auto text = queue.pop();
        if (!text) co_return false;
        if (&queue == direct_.get()) raise_reply_room();
        running_ = co_await write_text(*text);
        co_return true;
    }

    // Back-pressure: while this pad's direct replies fill their queue, its
    // next frame waits in the socket, so a pad that sends much and reads
    // gets every answer, and one that reads nothing stops being read.
    asio::awaitable<void> wait_for_reply_room() {
        for (;;) {
            if (reply_room_) reply_room_->clear();
            if (writer_done_ || direct_->size() < kDirectReplyLimit) co_return;
            // Made at the first wait (its raisers run on this strand too): a
            // pad that never fills its replies holds none.
            if (!reply_room_) reply_room_ = std::make_shared<Wakeup>(ws_.get_executor());
            co_await reply_room_->wait();
        }
    }

    asio::awaitable<void> read_frames() {
        beast::flat_buffer buffer;
        try {
            for (;;) {
                auto [ec, size] = co_await ws_.async_read(buffer, use_tuple);
                if (ec) {
                    note_read_end(ec);
                    break;
                }
                if (ws_.got_text()) {
                    co_await dispatch(buffer);
                }
                co_await wait_for_reply_room();
                if (writer_done_) break;
                // The writer may be stuck on a pad that reads nothing; the reader ends it.
                if (stop_if_replies_pile_up()) break;
                buffer.consume(buffer.size());
                if (buffer.capacity() > kKeptReadBufferBytes) buffer.shrink_to_fit();
            }
        } catch (const std::exception& e) {
            if (!stopping_) log_line("warn", "ws", "client " + addr() + " error: " + e.what());
        }
        reader_done_ = true;
        // A write waiting on a peer that is gone must not hold the connection open.
        beast::get_lowest_layer(ws_).cancel();
        wake_->raise();
    }

    // Invalid envelopes are ignored without a reply and without a log line.
    asio::awaitable<void> dispatch(const beast::flat_buffer& buffer) {
        auto bytes = buffer.data();
        auto message = read_ws_message(std::string_view(static_cast<const char*>(bytes.data()), bytes.size()));
        if (!message || !link_.dispatcher) co_return;
        co_await link_.dispatcher(context_, std::move(*message));
    }

    void raise_reply_room() {
        if (reply_room_) reply_room_->raise();
    }

    // Ends the connection once the clip replies overflowed; logged once.
    bool stop_if_replies_pile_up() {
        if (!outbox_->overflowed()) return false;
        if (!stopping_) {
            stopping_ = true;
            log_line("warn", "ws", "client " + addr() + " does not read its replies, closing");
        }
        running_ = false;
        return true;
    }

    void note_read_end(const boost::system::error_code& ec) {
        if (stopping_) return;
        if (is_end_of_input(ec)) {
            log_line("info", "ws", "client closed: " + addr());
        } else {
            log_line("warn", "ws", "client " + addr() + " error: " + io_error_text(ec));
        }
    }

    asio::awaitable<void> wait_for_reader() {
        if (!reader_done_) close_socket();
        raise_reply_room();
        while (!reader_done_) {
            wake_->clear();
            if (reader_done_) break;
            co_await wake_->wait();
        }
    }

    // Leaves the hub, closes the queues and the connection, then unregisters.
    void finish() {
        finished_ = true;
        watch_timer_.cancel();
        guard_.kick()->set_waker(nullptr);
        hub_.reset();
        outbox_->close();
        direct_->close();
        close_socket();
        guard_.release();
    }

    // Ends the TCP connection; a read or write under way fails at once.
    void close_socket() {
        boost::system::error_code ignored;
        auto& socket = beast::get_lowest_layer(ws_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    DescriptorShare share_;  // first, so that it goes back after the stream has closed
    App& app_;
    LinkState& link_;
    WsStream ws_;
    ClientGuard guard_;
    std::shared_ptr<Wakeup> wake_;
    std::optional<BroadcastReceiver> hub_;
    std::shared_ptr<TextQueue> outbox_;
    std::shared_ptr<TextQueue> direct_;
    std::shared_ptr<Wakeup> reply_room_;  // raised when a direct reply leaves its queue; made on the first wait
    asio::steady_timer watch_timer_;
    PadContext context_;
    std::minstd_rand random_;
    // Touched only on the connection's strand.
    bool running_ = true;
    bool reader_done_ = false;
    bool stopping_ = false;  // the writer ended the connection: the reader's end is no news
    bool writer_done_ = false;
    bool finished_ = false;
    bool writing_ = false;
    bool watching_ = false;  // the write watch runs
    std::optional<std::uint64_t> taken_by_peer_;  // as last seen while writing
    std::chrono::steady_clock::time_point write_progress_{};
};

}  // namespace

void serve_pad(App& app, WsStream ws, ClientGuard guard, tcp::endpoint peer, const BroadcastSender& hub,
               DescriptorShare share) {
    auto executor = ws.get_executor();
    auto session =
        std::make_shared<PadSession>(app, std::move(ws), std::move(guard), peer, hub, std::move(share));
    asio::co_spawn(executor, [session] { return session->run(); }, asio::detached);
}

}  // namespace vl
