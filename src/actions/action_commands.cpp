#include "actions/action_commands.hpp"

#include <array>

#include "actions/action_runner.hpp"
#include "actions/action_state.hpp"
#include "actions/board_switch.hpp"
#include "actions/button_config.hpp"
#include "actions/input_context.hpp"
#include "actions/link_action.hpp"
#include "context/app_context.hpp"
#include "core/app.hpp"
#include "platform/ports.hpp"

namespace vl {
namespace {

using boost::asio::awaitable;

awaitable<IpcOutcome> cmd_execute_button_action(App& app, IpcArgs args) {
    auto value = args.value("button");
    if (!value) co_return IpcOutcome::err(value.error());
    auto button = read_button_config(*value);
    if (!button) co_return IpcOutcome::err(args.invalid("button", button.error()));
    auto result = co_await execute_button_action(app, std::move(*button));
    if (!result) co_return IpcOutcome::err(result.error());
    co_return IpcOutcome::ok(nullptr);
}

awaitable<IpcOutcome> cmd_list_apple_shortcuts(App&, IpcArgs) { co_return IpcOutcome::ok(list_apple_shortcuts()); }

IpcOutcome cmd_open_external_link(App& app, const IpcArgs& args) {
    auto url = args.text("url");
    if (!url) return IpcOutcome::err(url.error());
    auto opened = open_link(*app.ports.processes, *url);
    if (!opened) return IpcOutcome::err(opened.error());
    return IpcOutcome::ok(nullptr);
}

IpcOutcome cmd_set_shortcut_capture(App&, const IpcArgs& args) {
    if (auto enabled = args.boolean("enabled"); !enabled) return IpcOutcome::err(enabled.error());
    return IpcOutcome::ok(nullptr);
}

IpcOutcome cmd_probe_input_permission(App& app, const IpcArgs&) { return IpcOutcome::ok(probe_input(app.actions->input)); }

IpcOutcome cmd_get_input_permission_diagnostics(App& app, const IpcArgs&) {
    bool trusted = probe_input(app.actions->input);
    std::optional<std::string> bundle;
    OrderedJson executable = nullptr;
    if (!app.program_path.empty()) {
        executable = app.program_path.string();
        bundle = app_bundle_path(app.program_path);
    }
    OrderedJson diagnostics;
    diagnostics["trusted"] = trusted;
    diagnostics["bundleIdentifier"] = app.context.identifier;
    diagnostics["executablePath"] = executable;
    diagnostics["appBundlePath"] = bundle ? OrderedJson(*bundle) : OrderedJson(nullptr);
    diagnostics["isPackagedApp"] = bundle.has_value();
    diagnostics["recommendedAction"] = trusted ? "allow" : "restart_app";
    return IpcOutcome::ok(std::move(diagnostics));
}

IpcOutcome cmd_request_input_permission(App&, const IpcArgs&) { return IpcOutcome::ok(true); }

IpcOutcome cmd_open_accessibility_settings(App&, const IpcArgs&) { return IpcOutcome::err("natv.macosOnly|"); }

constexpr auto kCommands = std::to_array<IpcCommand>({
    {"execute_button_action", cmd_execute_button_action},
    {"list_apple_shortcuts", cmd_list_apple_shortcuts},
    {"open_external_link", cmd_open_external_link},
    {"set_shortcut_capture", cmd_set_shortcut_capture},
    {"probe_input_permission", cmd_probe_input_permission},
    {"get_input_permission_diagnostics", cmd_get_input_permission_diagnostics},
    {"request_input_permission", cmd_request_input_permission},
    {"open_accessibility_settings", cmd_open_accessibility_settings},
});

}  // namespace

std::optional<std::string> app_bundle_path(const std::filesystem::path& executable) {
    std::filesystem::path macos = executable.parent_path();
    std::filesystem::path contents = macos.parent_path();
    std::filesystem::path bundle = contents.parent_path();
    if (macos.filename() != "MacOS" || contents.filename() != "Contents" || !bundle.filename().string().ends_with(".app")) {
        return std::nullopt;
    }
    return bundle.string();
}

IpcCommands action_ipc_commands() { return kCommands; }

}  // namespace vl
