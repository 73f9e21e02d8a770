#include "platform/shell/headless/dashboard_http_session.hpp"

#include <atomic>
#include <exception>

#include "platform/shell/headless/dashboard_auth.hpp"
#include "platform/shell/headless/dashboard_event_session.hpp"
#include "platform/shell/headless/dashboard_http_rules.hpp"
#include "platform/shell/headless/dashboard_limits.hpp"
#include "platform/shell/headless/dashboard_responses.hpp"
#include "platform/shell/headless/dashboard_wire.hpp"

namespace vl {
namespace {

std::string_view header(const http::request<http::string_body>& request, http::field field) {
    auto found = request.find(field);
    if (found == request.end()) return {};
    return found->value();
}

}  // namespace

DashboardHttpSession::DashboardHttpSession(tcp::socket socket, std::shared_ptr<DashboardState> state)
    : stream_(std::move(socket)), state_(std::move(state)) {
    // A reply's last part goes out at once rather than after the browser's
    // acknowledgement of the part before (the page waits for whole replies).
    beast::error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
}

void DashboardHttpSession::run() {
    state_->track(weak_from_this());
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
}

void DashboardHttpSession::close() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->shut(); });
}

void DashboardHttpSession::read_header() {
    parser_.emplace();
    parser_->header_limit(kDashboardMaxHeaderBytes);
    // The body's size is judged after the other checks, which come first.
    parser_->body_limit(boost::none);
    stream_.expires_after(kDashboardIdleTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
}

void DashboardHttpSession::on_header(beast::error_code ec) {
    if (ec == http::error::header_limit) return refuse(431, "request headers too large");
    if (ec) return shut();
    // Two Host headers could each be read as the one that was checked.
    if (request().count(http::field::host) > 1) return refuse(400, "more than one Host header");
    route_ = route_dashboard_target(request().target(), state_->options().test_hooks);
    if (!is_checked_route(route_.kind)) {
        if (auto location = localhost_redirect(header(request(), http::field::host), state_->port(), request().target())) {
            return reply(redirect_response(request().version(), http::status::temporary_redirect, *location));
        }
        if (route_.kind == DashboardRoute::Kind::login && header(request(), http::field::host) != state_->access().host) {
            return refuse(403, "host not allowed");
        }
    } else if (auto refused = refusal()) {
        return refuse(refused->status, refused->text);
    }
    if (parser_->is_done()) return serve();
    read_body();
}

std::optional<DashboardRefusal> DashboardHttpSession::refusal() const {
    std::optional<std::string_view> origin;
    if (request().find(http::field::origin) != request().end()) origin = header(request(), http::field::origin);
    DashboardRequestFacts facts{
        .method = request().method_string(),
        .host = header(request(), http::field::host),
        .origin = origin,
        .authorization = header(request(), http::field::authorization),
        .cookie = header(request(), http::field::cookie),
        .content_type = header(request(), http::field::content_type),
    };
    return refuse_api_request(facts, state_->access());
}

void DashboardHttpSession::read_body() {
    if (auto length = parser_->content_length(); length && *length > kDashboardMaxBodyBytes) {
        return refuse(413, "request body too large");
    }
    parser_->body_limit(kDashboardMaxBodyBytes);
    stream_.expires_after(kDashboardIdleTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
}

void DashboardHttpSession::on_body(beast::error_code ec) {
    if (ec == http::error::body_limit) return refuse(413, "request body too large");
    if (ec) return shut();
    serve();
}

void DashboardHttpSession::serve() {
    using Kind = DashboardRoute::Kind;
    const auto& handlers = state_->handlers();
    switch (route_.kind) {
        case Kind::page:
            return serve_page();
        case Kind::login:
            return serve_login();
        case Kind::events:
            return serve_events();
        case Kind::command:
            return call(handlers.command, route_.name, false);
        case Kind::service:
            return call(handlers.service, route_.name, false);
        case Kind::storage:
            if (!handlers.storage) break;
            return call(handlers.storage, std::string(request().method_string()), true);
        case Kind::test: {
            std::string method(request().method_string());
            return call(handlers.test, method + " " + route_.name, true);
        }
        case Kind::unknown:
            break;
    }
    refuse(404, "not found: " + route_.path);
}

void DashboardHttpSession::serve_page() {
    bool head = request().method() == http::verb::head;
    if (request().method() != http::verb::get && !head) return refuse(405, "method not allowed");
    bool brotli = !route_.path.ends_with(".html") && accepts_brotli(header(request(), http::field::accept_encoding));
    auto asset = state_->handlers().asset(route_.path, brotli);
    if (!asset) return refuse(404, "asset not found: " + route_.path);
    reply(asset_response(request().version(), route_.path, std::move(*asset), state_->page_policy()), head);
}

void DashboardHttpSession::serve_login() {
    if (request().method() != http::verb::get) return refuse(405, "method not allowed");
    auto token = query_parameter(request().target(), "token");
    if (!token || !constant_time_equal(*token, state_->options().token)) return refuse(401, "wrong sign-in token");
    auto response = redirect_response(request().version(), http::status::see_other, "/");
    response.set(http::field::set_cookie, dashboard_session_cookie(state_->options().token));
    reply(std::move(response));
}

void DashboardHttpSession::serve_events() {
    if (!websocket::is_upgrade(request())) return refuse(426, "WebSocket upgrade required");
    stream_.expires_never();
    auto listener = std::make_shared<DashboardEventSession>(stream_.release_socket(), state_);
    listener->run(parser_->release());
}

void DashboardHttpSession::call(const IpcHandler& handler, std::string name, bool allow_get) {
    bool is_get = request().method() == http::verb::get;
    if (request().method() != http::verb::post && !(allow_get && is_get)) return refuse(405, "method not allowed");
    std::expected<Json, std::string> args = Json::object();
    if (!is_get) args = parse_ipc_arguments(request().body());
    if (!args) return refuse(400, args.error());
    auto answered = std::make_shared<std::atomic<bool>>(false);
    IpcDone done = [self = shared_from_this(), answered](IpcOutcome outcome) {
        if (answered->exchange(true)) return;
        asio::post(self->stream_.get_executor(),
                   [self, outcome = std::move(outcome)]() mutable { self->answer(std::move(outcome)); });
    };
    try {
        handler(std::move(name), std::move(*args), std::move(done));
    } catch (const std::exception& error) {
        // A throwing handler must not take a runtime thread down with it.
        if (!answered->exchange(true)) refuse(500, std::string("internal error: ") + error.what());
    }
}

void DashboardHttpSession::answer(IpcOutcome outcome) {
    auto result = reply_for_outcome(outcome);
    reply(json_response(request().version(), result.status, result.body));
}

void DashboardHttpSession::refuse(unsigned status, std::string_view text) {
    unsigned version = parser_ && parser_->is_header_done() ? request().version() : 11;
    reply(error_response(version, status, text));
}

void DashboardHttpSession::reply(DashboardResponse response, bool head) {
    // A body left unread, or a request that was never read whole, ends the connection.
    bool keep_alive = parser_ && parser_->is_done() && request().keep_alive();
    response_ = std::move(response);
    response_.keep_alive(keep_alive);
    response_.prepare_payload();
    if (head) {
        // The headers of the GET, without its body.
        std::size_t length = response_.body().size();
        response_.body().clear();
        response_.content_length(length);
    }
    stream_.expires_after(kDashboardIdleTimeout);
    http::async_write(stream_, response_, [self = shared_from_this(), keep_alive](beast::error_code ec, std::size_t) {
        self->on_write(keep_alive, ec);
    });
}

void DashboardHttpSession::on_write(bool keep_alive, beast::error_code ec) {
    if (ec || !keep_alive) return shut();
    read_header();
}

void DashboardHttpSession::shut() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
}

}  // namespace vl
