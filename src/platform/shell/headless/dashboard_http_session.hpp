// One HTTP connection to the dashboard server: requests one at a time,
// checked, routed and answered; an upgrade at /__vl/events becomes an events
// listener.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/shell/headless/dashboard_net.hpp"
#include "platform/shell/headless/dashboard_routes.hpp"
#include "platform/shell/headless/dashboard_state.hpp"

namespace vl {

class DashboardHttpSession final : public DashboardConnection,
                                   public std::enable_shared_from_this<DashboardHttpSession> {
public:
    DashboardHttpSession(tcp::socket socket, std::shared_ptr<DashboardState> state);

    void run();
    void close() override;

private:
    void read_header();
    void on_header(beast::error_code ec);
    void read_body();
    void on_body(beast::error_code ec);
    std::optional<DashboardRefusal> refusal() const;
    void serve();
    void serve_page();
    void serve_login();
    void serve_events();
    void call(const IpcHandler& handler, std::string name, bool allow_get);
    void answer(IpcOutcome outcome);
    void refuse(unsigned status, std::string_view text);
    void reply(DashboardResponse response, bool head = false);
    void on_write(bool keep_alive, beast::error_code ec);
    void shut();

    const http::request<http::string_body>& request() const { return parser_->get(); }

    beast::tcp_stream stream_;
    std::shared_ptr<DashboardState> state_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    DashboardRoute route_;
    DashboardResponse response_;
};

}  // namespace vl
