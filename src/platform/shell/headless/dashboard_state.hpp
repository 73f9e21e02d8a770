// What every connection of the dashboard server shares: options, handlers,
// the expected host and origin, the page policy, and the open connections
// (the events listeners among them). Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/headless/dashboard_checks.hpp"
#include "platform/shell/headless/dashboard_server.hpp"
#include "util/json.hpp"

namespace vl {

class DashboardConnection {
public:
    virtual ~DashboardConnection() = default;
    // From any thread: ends the connection on its own strand.
    virtual void close() = 0;
};

class DashboardEventSink : public DashboardConnection {
public:
    // From any thread; frames reach the peer in the order of the calls.
    virtual void deliver(std::shared_ptr<const std::string> frame) = 0;
};

class DashboardState {
public:
    DashboardState(DashboardServerOptions options, DashboardHandlers handlers, std::uint16_t port);

    const DashboardServerOptions& options() const { return options_; }
    const DashboardHandlers& handlers() const { return handlers_; }
    std::uint16_t port() const { return port_; }
    const std::string& origin() const { return origin_; }
    const std::string& page_policy() const { return page_policy_; }
    DashboardAccess access() const;

    // Connections are held weakly; once the server closes, new ones are closed at once.
    void track(std::weak_ptr<DashboardConnection> connection);
    void add_listener(std::weak_ptr<DashboardEventSink> listener);
    void emit(std::string_view event, const OrderedJson& payload);
    // A listener counts from its upgrade request on, as it gets events from then.
    bool has_listeners();
    void close_all();

private:
    const DashboardServerOptions options_;
    const DashboardHandlers handlers_;
    const std::uint16_t port_;
    const std::string host_;
    const std::string origin_;
    const std::string session_value_;
    const std::string page_policy_;

    std::mutex lock_;
    bool closed_ = false;
    std::vector<std::weak_ptr<DashboardConnection>> connections_;
    std::vector<std::weak_ptr<DashboardEventSink>> listeners_;
};

}  // namespace vl
