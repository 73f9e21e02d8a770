#include "link/link_commands.hpp"

#include <array>

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/server_info.hpp"
#include "link/link_state.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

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

boost::asio::awaitable<IpcOutcome> cmd_get_server_info(App& app, IpcArgs) {
    ConfigDir dir = app.config_dir();
    auto info = co_await run_blocking(app.runtime.blocking_pool(), [&] {
        return get_server_info(app.core.server_config, dir, *app.ports.network,
                               [&app] { return listener_state(app.link->ws_server_status()); });
    });
    if (!info) co_return IpcOutcome::err(info.error());
    co_return IpcOutcome::ok(server_info_json(*info));
}

constexpr auto kCommands = std::to_array<IpcCommand>({
    {"get_audio_outputs", cmd_get_audio_outputs},
    {"get_clients", cmd_get_clients},
    {"disconnect_client", cmd_disconnect_client},
    {"get_active_connection_count", cmd_get_active_connection_count},
    {"get_server_info", cmd_get_server_info},
});

}  // namespace

IpcCommands link_ipc_commands() { return kCommands; }

}  // namespace vl
