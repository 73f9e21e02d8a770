#include "link/ws_server.hpp"

#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/connection.hpp"
#include "link/link_state.hpp"
#include "platform/listener.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The log line of each outcome was written when the listener was bound.
void report_bind_failure(LinkState& link, std::uint16_t port, const std::string& error) {
    std::string message = ws_bind_error_message(port, error);
    link.server_status.set_ws_server_status({ListenerBindError{port, message}, std::nullopt, false});
    link.events.send("server-error", OrderedJson{{"port", port}, {"error", message}});
}

void report_listening(LinkState& link, std::uint16_t port) {
    link.server_status.set_ws_server_status({std::nullopt, port, true});
    link.events.send("server-ready", OrderedJson{{"port", port}});
    // The tray was built before the port was reported; its address item needs it.
    link.events.tray_changed();
}

// A descriptor share for a new connection. With none left, the oldest
// connection still waiting for its request makes room; with none of those
// either (or too many still closing), the newcomer is refused: pads, blob
// transfers under way and the reserve (the dashboard's) are never touched.
std::optional<DescriptorShare> share_for_connection(App& app) {
    LinkState& link = *app.link;
    DescriptorBudget& budget = link.descriptors;
    if (auto share = budget.try_take()) return share;
    auto beyond = budget.take_beyond();
    if (!beyond || !link.pending.evict_oldest()) return std::nullopt;
    return beyond;
}

// Starts the connection task of one accepted connection, on its own strand.
void start_connection(App& app, tcp::socket socket, const tcp::endpoint& peer, const BroadcastSender& hub) {
    auto share = share_for_connection(app);
    if (!share) {
        app.link->shed_refused.note(peer.address().to_string());
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
    }
    auto executor = socket.get_executor();
    asio::co_spawn(executor, handle_connection(std::move(socket), peer, hub, std::move(*share), app), asio::detached);
}

}  // namespace

std::string ws_bind_error_message(std::uint16_t port, const std::string& error) {
    return "Failed to bind WebSocket TCP port " + std::to_string(port) + ": " + error;
}

asio::awaitable<void> run_ws_server(App& app, WsListener listener) {
    LinkState& link = *app.link;
    link.server_status.set_ws_server_status({});
    auto& acceptor = listener.acceptor;
    if (!acceptor) {
        report_bind_failure(link, listener.port, acceptor.error());
        co_return;
    }
    report_listening(link, listener.port);
    BroadcastSender hub(kHubCapacity, kHubCapacityBytes);
    co_await link.WS_HUB.install_sender(hub);
    // An accept that fails for good ends the task without a log line; open
    // connections keep running and keep receiving broadcasts.
    // Made outside the co_await: g++ 12 destroys temporaries of a co_await
    // expression twice.
    AcceptLog log{"ws", "accepting a connection failed"};
    auto accepting = accept_connections(*acceptor, std::move(log),
                                        [&app, hub](tcp::socket socket, tcp::endpoint peer) {
                                            start_connection(app, std::move(socket), peer, hub);
                                        });
    (void)co_await std::move(accepting);
}

}  // namespace vl
