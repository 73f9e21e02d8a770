// One events listener: a WebSocket at /__vl/events that receives the
// program's events as text frames. It holds a bounded backlog; a listener
// that falls further behind is closed (the page's bridge opens a new one).
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/shell/headless/dashboard_net.hpp"
#include "platform/shell/headless/dashboard_state.hpp"

namespace vl {

class DashboardEventSession final : public DashboardEventSink,
                                    public std::enable_shared_from_this<DashboardEventSession> {
public:
    DashboardEventSession(tcp::socket socket, std::shared_ptr<DashboardState> state);

    // On the socket's strand, with the upgrade request that passed the checks.
    void run(http::request<http::string_body> upgrade);

    void deliver(std::shared_ptr<const std::string> frame) override;
    void close() override;

private:
    void on_accept(beast::error_code ec);
    void read_next();
    void on_read(beast::error_code ec);
    void enqueue(std::shared_ptr<const std::string> frame);
    void write_next();
    void on_write(beast::error_code ec);
    void fall_behind();
    void send_close();
    void finish();

    websocket::stream<beast::tcp_stream> ws_;
    std::shared_ptr<DashboardState> state_;
    beast::flat_buffer incoming_;
    std::deque<std::shared_ptr<const std::string>> backlog_;  // the front is being written while writing_
    bool open_ = false;
    bool writing_ = false;
    bool closing_ = false;
};

}  // namespace vl
