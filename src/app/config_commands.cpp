#include "app/commands.hpp"

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/server_info.hpp"
#include "link/link_state.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"

namespace vl {

awaitable<IpcOutcome> cmd_get_server_info(App& app, IpcArgs) {
    ConfigDir dir = app.config_dir();
    auto info = co_await run_blocking(app.runtime.blocking_pool(), [&] {
        return get_server_info(app.core.server_config, dir, *app.ports.network,
                               [&app] { return listener_state(app.link->ws_server_status()); });
    });
    if (!info) co_return IpcOutcome::err(info.error());
    co_return IpcOutcome::ok(server_info_json(*info));
}

}  // namespace vl
