#include "platform/shell/headless/dashboard_state.hpp"

#include <algorithm>

#include "platform/shell/headless/dashboard_auth.hpp"
#include "platform/shell/headless/dashboard_bridge.hpp"
#include "platform/shell/headless/dashboard_wire.hpp"

namespace vl {
namespace {

template <class T>
void drop_expired(std::vector<std::weak_ptr<T>>& entries) {
    std::erase_if(entries, [](const std::weak_ptr<T>& entry) { return entry.expired(); });
}

}  // namespace

DashboardState::DashboardState(DashboardServerOptions options, DashboardHandlers handlers, std::uint16_t port)
    : options_(std::move(options)),
      handlers_(std::move(handlers)),
      port_(port),
      host_("127.0.0.1:" + std::to_string(port)),
      origin_("http://" + host_),
      session_value_(dashboard_session_value(options_.token)),
      page_policy_(handlers_.page_policy(origin_, {script_hash_source(dashboard_bridge_script())})) {}

DashboardAccess DashboardState::access() const {
    return {options_.token, session_value_, host_, origin_};
}

void DashboardState::track(std::weak_ptr<DashboardConnection> connection) {
    std::unique_lock guard(lock_);
    if (closed_) {
        guard.unlock();
        if (auto open = connection.lock()) open->close();
        return;
    }
    drop_expired(connections_);
    connections_.push_back(std::move(connection));
}

void DashboardState::add_listener(std::weak_ptr<DashboardEventSink> listener) {
    track(listener);
    std::lock_guard guard(lock_);
    if (closed_) return;
    drop_expired(listeners_);
    listeners_.push_back(std::move(listener));
}

void DashboardState::emit(std::string_view event, const OrderedJson& payload) {
    auto frame = std::make_shared<const std::string>(event_frame(event, payload));
    // Delivering under the lock gives every listener the same order.
    std::lock_guard guard(lock_);
    drop_expired(listeners_);
    for (const auto& entry : listeners_) {
        if (auto listener = entry.lock()) listener->deliver(frame);
    }
}

bool DashboardState::has_listeners() {
    std::lock_guard guard(lock_);
    drop_expired(listeners_);
    return !listeners_.empty();
}

void DashboardState::close_all() {
    std::vector<std::weak_ptr<DashboardConnection>> open;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        open.swap(connections_);
        listeners_.clear();
    }
    for (const auto& entry : open) {
        if (auto connection = entry.lock()) connection->close();
    }
}

}  // namespace vl
