#include "app/ipc_dispatch.hpp"

#include <array>
#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "app/commands.hpp"
#include "core/app.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"

namespace vl {
namespace {

constexpr auto kCommands = std::to_array<IpcCommand>({
    {"save_layout_config", nullptr, cmd_save_layout_config},
    {"get_audio_outputs", cmd_get_audio_outputs, nullptr},
    {"get_clients", cmd_get_clients, nullptr},
    {"disconnect_client", cmd_disconnect_client, nullptr},
    {"set_shortcut_capture", cmd_set_shortcut_capture, nullptr},
    {"get_run_in_background", cmd_get_run_in_background, nullptr},
    {"refresh_tray", cmd_refresh_tray, nullptr},
    {"set_run_in_background", cmd_set_run_in_background, nullptr},
    {"get_audio_normalize", cmd_get_audio_normalize, nullptr},
    {"set_audio_normalize", cmd_set_audio_normalize, nullptr},
    {"set_audio_output", nullptr, cmd_set_audio_output},
    {"set_audio_target", nullptr, cmd_set_audio_target},
    {"set_audio_volume", nullptr, cmd_set_audio_volume},
    {"pc_volume_supported", cmd_pc_volume_supported, nullptr},
    {"get_server_config", nullptr, cmd_get_server_config},
    {"save_server_config", nullptr, cmd_save_server_config},
    {"export_layout_to_path", nullptr, cmd_export_layout_to_path},
    {"execute_button_action", nullptr, cmd_execute_button_action},
    {"get_server_info", nullptr, cmd_get_server_info},
    {"get_active_connection_count", cmd_get_active_connection_count, nullptr},
    {"set_android_orientation", cmd_set_android_orientation, nullptr},
    {"open_accessibility_settings", cmd_open_accessibility_settings, nullptr},
    {"probe_input_permission", cmd_probe_input_permission, nullptr},
    {"get_input_permission_diagnostics", cmd_get_input_permission_diagnostics, nullptr},
    {"request_input_permission", cmd_request_input_permission, nullptr},
    {"list_installed_apps", cmd_list_installed_apps, nullptr},
    {"list_apple_shortcuts", nullptr, cmd_list_apple_shortcuts},
    {"resolve_shortcut", cmd_resolve_shortcut, nullptr},
    {"read_clipboard_files", cmd_read_clipboard_files, nullptr},
    {"open_external_link", cmd_open_external_link, nullptr},
    {"set_app_locale", cmd_set_app_locale, nullptr},
});

IpcOutcome run_sync_guarded(SyncCommand body, App& app, const IpcArgs& args) {
    try {
        return body(app, args);
    } catch (const std::exception& e) {
        return IpcOutcome::err(std::string("internal error: ") + e.what());
    }
}

asio::awaitable<void> run_async(AsyncCommand body, App& app, IpcArgs args, IpcDone done) {
    IpcOutcome outcome;
    try {
        outcome = co_await body(app, std::move(args));
    } catch (const std::exception& e) {
        outcome = IpcOutcome::err(std::string("internal error: ") + e.what());
    }
    done(std::move(outcome));
}

}  // namespace

std::span<const IpcCommand> ipc_commands() { return kCommands; }

const IpcCommand* find_ipc_command(std::string_view name) {
    for (const auto& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

void invoke_dispatch(App& app, std::string name, Json args, IpcDone done) {
    const IpcCommand* command = find_ipc_command(name);
    if (command == nullptr) {
        done(IpcOutcome::not_found("unknown command: " + name));
        return;
    }
    IpcArgs call(std::move(name), std::move(args));
    if (command->sync != nullptr) {
        app.shell.post_to_main([&app, body = command->sync, call = std::move(call), done = std::move(done)] {
            done(run_sync_guarded(body, app, call));
        });
        return;
    }
    asio::co_spawn(app.runtime.io(), run_async(command->async, app, std::move(call), std::move(done)),
                   asio::detached);
}

}  // namespace vl
