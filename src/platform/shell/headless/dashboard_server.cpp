#include "platform/shell/headless/dashboard_server.hpp"

#include "platform/shell/headless/dashboard_auth.hpp"
#include "platform/shell/headless/dashboard_listener.hpp"
#include "platform/shell/headless/dashboard_state.hpp"

namespace vl {
namespace {

std::optional<std::string> missing_handler(const DashboardHandlers& handlers, bool test_hooks) {
    if (!handlers.command) return "command";
    if (!handlers.service) return "service";
    if (test_hooks && !handlers.test) return "test";
    if (!handlers.asset) return "asset";
    if (!handlers.page_policy) return "page_policy";
    return std::nullopt;
}

}  // namespace

struct DashboardServer::Impl {
    std::shared_ptr<DashboardState> state;
    std::shared_ptr<DashboardListener> listener;
};

std::expected<std::unique_ptr<DashboardServer>, std::string> DashboardServer::start(boost::asio::io_context& io,
                                                                                    DashboardServerOptions options,
                                                                                    DashboardHandlers handlers) {
    // An empty or short secret would let an empty bearer credential through.
    if (!is_dashboard_token(options.token)) {
        return std::unexpected(std::string("the dashboard secret must be 64 lower-case hex characters"));
    }
    if (auto missing = missing_handler(handlers, options.test_hooks)) {
        return std::unexpected("the dashboard server has no " + *missing + " handler");
    }
    auto listener = DashboardListener::open(io, options.port);
    if (!listener) return std::unexpected(listener.error());
    auto state = std::make_shared<DashboardState>(std::move(options), std::move(handlers), (*listener)->port());
    (*listener)->run(state);
    return std::unique_ptr<DashboardServer>(new DashboardServer(std::make_unique<Impl>(Impl{state, *listener})));
}

DashboardServer::DashboardServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DashboardServer::~DashboardServer() {
    impl_->listener->stop();
    impl_->state->close_all();
}

std::uint16_t DashboardServer::port() const { return impl_->state->port(); }

std::string DashboardServer::origin() const { return impl_->state->origin(); }

void DashboardServer::emit(std::string event, OrderedJson payload) { impl_->state->emit(event, payload); }

bool DashboardServer::has_listeners() const { return impl_->state->has_listeners(); }

}  // namespace vl
