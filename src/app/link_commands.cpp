#include "app/commands.hpp"

#include "core/app.hpp"
#include "link/link_state.hpp"

namespace vl {

IpcOutcome cmd_get_audio_outputs(App& app, const IpcArgs&) {
    return IpcOutcome::ok(app.link->clients.audio_outputs_snapshot());
}

IpcOutcome cmd_get_clients(App& app, const IpcArgs&) { return IpcOutcome::ok(app.link->clients.clients_snapshot()); }

IpcOutcome cmd_disconnect_client(App& app, const IpcArgs& args) {
    auto conn = args.text("conn");
    if (!conn) return IpcOutcome::err(conn.error());
    return IpcOutcome::ok(app.link->clients.disconnect_client_by_id(*conn));
}

IpcOutcome cmd_get_active_connection_count(App& app, const IpcArgs&) {
    return IpcOutcome::ok(app.link->clients.active_connection_count());
}

}  // namespace vl
