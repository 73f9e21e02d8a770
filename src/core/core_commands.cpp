#include <array>
#include <filesystem>

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/installed_apps.hpp"
#include "core/ipc_command.hpp"
#include "core/ipc_outcome.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

using boost::asio::awaitable;

awaitable<IpcOutcome> cmd_save_layout_config(App& app, IpcArgs args) {
    auto layout = args.value("layout");
    if (!layout) co_return IpcOutcome::err(layout.error());
    // The relay, the tray and the pads follow once it is written.
    auto saved = co_await app.core.layout_saves.replace(app, std::move(*layout),
                                                        LayoutSaveEffects{.sync_relay = true, .rebuild_tray = true});
    if (!saved) co_return IpcOutcome::err(saved.error());
    co_return IpcOutcome::ok(nullptr);
}

awaitable<IpcOutcome> cmd_export_layout_to_path(App& app, IpcArgs args) {
    auto path = args.text("path");
    if (!path) co_return IpcOutcome::err(path.error());
    auto layout = args.value("layout");
    if (!layout) co_return IpcOutcome::err(layout.error());
    auto error = co_await run_blocking(app.runtime.blocking_pool(), [&] {
        return app.core.layout.export_layout_to_path(std::filesystem::path(*path), *layout);
    });
    co_return outcome_of(error);
}

awaitable<IpcOutcome> cmd_get_server_config(App& app, IpcArgs) {
    ConfigDir dir = app.config_dir();
    auto config = co_await run_blocking(app.runtime.blocking_pool(),
                                        [&] { return app.core.server_config.get_server_config(dir); });
    if (!config) co_return IpcOutcome::err(config.error());
    co_return IpcOutcome::ok(server_config_json(*config));
}

awaitable<IpcOutcome> cmd_save_server_config(App& app, IpcArgs args) {
    auto value = args.value("config");
    if (!value) co_return IpcOutcome::err(value.error());
    auto config = server_config_from_json(*value);
    if (!config) co_return IpcOutcome::err(args.invalid("config", config.error()));
    ConfigDir dir = app.config_dir();
    auto error = co_await run_blocking(app.runtime.blocking_pool(),
                                       [&] { return app.core.server_config.save_server_config(dir, *config); });
    co_return outcome_of(error);
}

IpcOutcome cmd_list_installed_apps(App& app, const IpcArgs&) {
    OrderedJson apps = OrderedJson::array();
    for (const auto& entry : list_installed_apps(*app.ports.app_menu)) apps.push_back(installed_app_json(entry));
    return IpcOutcome::ok(std::move(apps));
}

IpcOutcome cmd_resolve_shortcut(App& app, const IpcArgs& args) {
    auto path = args.text("lnkPath");
    if (!path) return IpcOutcome::err(path.error());
    auto command = app.ports.app_menu->resolve_shortcut(*path);
    if (!command) return IpcOutcome::err(command.error());
    return IpcOutcome::ok(*command);
}

constexpr auto kCommands = std::to_array<IpcCommand>({
    {"save_layout_config", cmd_save_layout_config},
    {"export_layout_to_path", cmd_export_layout_to_path},
    {"get_server_config", cmd_get_server_config},
    {"save_server_config", cmd_save_server_config},
    {"list_installed_apps", cmd_list_installed_apps},
    {"resolve_shortcut", cmd_resolve_shortcut},
});

}  // namespace

IpcCommands core_ipc_commands() { return kCommands; }

}  // namespace vl
