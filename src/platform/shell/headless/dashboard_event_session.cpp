#include "platform/shell/headless/dashboard_event_session.hpp"

#include "platform/shell/headless/dashboard_limits.hpp"
#include "util/log.hpp"

namespace vl {

DashboardEventSession::DashboardEventSession(tcp::socket socket, std::shared_ptr<DashboardState> state)
    : ws_(std::move(socket)), state_(std::move(state)) {}

void DashboardEventSession::run(http::request<http::string_body> upgrade) {
    // Listening from before the handshake's reply: an event emitted once the
    // page sees the socket open is never lost.
    state_->add_listener(weak_from_this());
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kDashboardHandshakeTimeout;
    timeouts.idle_timeout = kDashboardIdleTimeout;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.read_message_max(kDashboardMaxIncomingFrame);
    ws_.text(true);
    ws_.async_accept(upgrade, beast::bind_front_handler(&DashboardEventSession::on_accept, shared_from_this()));
}

void DashboardEventSession::deliver(std::shared_ptr<const std::string> frame) {
    asio::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
        self->enqueue(std::move(frame));
    });
}

void DashboardEventSession::close() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->finish(); });
}

void DashboardEventSession::on_accept(beast::error_code ec) {
    if (ec) return finish();
    open_ = true;
    read_next();
    if (!backlog_.empty() && !writing_) write_next();
}

void DashboardEventSession::read_next() {
    ws_.async_read(incoming_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void DashboardEventSession::on_read(beast::error_code ec) {
    if (ec) return finish();
    // The page has nothing to say on this socket.
    incoming_.consume(incoming_.size());
    read_next();
}

void DashboardEventSession::enqueue(std::shared_ptr<const std::string> frame) {
    if (closing_) return;
    backlog_.push_back(std::move(frame));
    if (backlog_.size() > kDashboardEventBacklog) return fall_behind();
    if (open_ && !writing_) write_next();
}

void DashboardEventSession::write_next() {
    writing_ = true;
    ws_.async_write(asio::buffer(*backlog_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_write(ec); });
}

void DashboardEventSession::on_write(beast::error_code ec) {
    writing_ = false;
    if (ec) return finish();
    backlog_.pop_front();
    if (closing_) {
        if (open_) send_close();
        return;
    }
    if (!backlog_.empty()) write_next();
}

void DashboardEventSession::fall_behind() {
    log_line("warn", "app", "A dashboard events listener fell too far behind and was closed");
    closing_ = true;
    if (writing_) {
        // Keep the frame in flight; on_write sends the close after it.
        backlog_.erase(backlog_.begin() + 1, backlog_.end());
        return;
    }
    backlog_.clear();
    if (!open_) return finish();
    send_close();
}

void DashboardEventSession::send_close() {
    ws_.async_close(websocket::close_code::try_again_later,
                    [self = shared_from_this()](beast::error_code) { self->finish(); });
}

void DashboardEventSession::finish() {
    closing_ = true;
    open_ = false;
    if (!writing_) backlog_.clear();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
}

}  // namespace vl
