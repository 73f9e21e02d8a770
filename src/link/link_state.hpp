// The device link's process-wide state, one per App (`app.link`): the
// broadcast hub, the client registry, the server status, the PC's name as
// pads see it, and the entry points the top floor installs. The hooks
// (events, dispatcher, blob handler) are set before the server starts and
// not changed afterwards.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "core/layout_memo.hpp"
#include "link/client_registry.hpp"
#include "link/envelope.hpp"
#include "link/hub.hpp"
#include "link/link_events.hpp"
#include "link/pad_context.hpp"
#include "link/pad_handlers.hpp"
#include "link/pending_connections.hpp"
#include "link/server_status.hpp"
#include "link/shed_log.hpp"
#include "platform/descriptor_budget.hpp"
#include "platform/process_limits.hpp"

namespace vl {

class LinkState {
public:
    explicit LinkState(boost::asio::any_io_executor executor, LinkEvents events = {})
        : events(std::move(events)),
          clients(this->events, executor),
          WS_HUB(executor),
          shed_waiting(executor, "ws", "dropped connections still waiting for their request, oldest first"),
          shed_refused(std::move(executor), "ws",
                       "refused connections, the descriptors left are kept for pads and the dashboard"),
          descriptors(connection_share_of(open_file_limit())) {}
    LinkState(const LinkState&) = delete;
    LinkState& operator=(const LinkState&) = delete;

    LinkEvents events;
    ClientRegistry clients;
    WsHub WS_HUB;
    WsServerStatusCell server_status;
    // Connections still sniffed, in their handshake or sending a blob head, bounded.
    PendingConnections pending;
    // What the bounds shed, in a few log lines however many.
    ShedLog shed_waiting;
    ShedLog shed_refused;
    // What connections from the network (pads, blob transfers, relay
    // sessions) may hold of the process's descriptors, taken from its limit
    // at start-up; the rest is the dashboard's and the program's own.
    DescriptorBudget descriptors;

    // Every valid pad message goes here; while none is installed, valid
    // messages are ignored like messages of an unknown type.
    PadDispatcher dispatcher;
    // What the pad-message handlers keep for the life of the process.
    PadMessageState pad_message_state;
    // Blob transfers go here; while none is installed, a blob connection is closed.
    BlobHandler blob_handler;

    // The "sync_layout" message that greets a pad, made again only when
    // layout.json's bytes change.
    LayoutMemo sync_layout_message{[](const Json& layout) { return encode_ws_message("sync_layout", layout); }};

    WsServerStatus ws_server_status() const { return server_status.ws_server_status(); }

    // Read once, at the first greeting, and kept for the life of the process.
    const std::string& pc_host_name();

private:
    std::once_flag host_name_once_;
    std::string host_name_;
};

}  // namespace vl
