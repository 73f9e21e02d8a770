#include "app/general_commands.hpp"

#include <array>
#include <optional>
#include <string>

#include "app/autostart_entry.hpp"
#include "app/main_window.hpp"
#include "app/tray.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/flag_command.hpp"
#include "core/prefs.hpp"
#include "util/ascii.hpp"

namespace vl {
namespace {

IpcOutcome cmd_get_run_in_background(App& app, const IpcArgs&) {
    return IpcOutcome::ok(app.core.flags.run_in_background());
}

IpcOutcome cmd_refresh_tray(App& app, const IpcArgs&) {
    ensure_autostart_hidden_arg(app);
    (void)refresh_tray_menu(app);
    return IpcOutcome::ok(nullptr);
}

IpcOutcome cmd_set_run_in_background(App& app, const IpcArgs& args) {
    std::optional<std::string> tray_error;
    IpcOutcome saved = save_flag(app, args, kPrefRunInBackground, [&app, &tray_error](bool enabled) {
        app.core.flags.set_run_in_background(enabled);
        if (enabled) {
            if (!main_tray_exists(app)) tray_error = create_main_tray(app);
            return;
        }
        // Without run in background there is no tray to come back from.
        remove_main_tray(app);
        show_main_window(app);
    });
    if (tray_error) return IpcOutcome::err("natv.trayRebuildFailed|" + *tray_error);
    return saved;
}

IpcOutcome cmd_set_android_orientation(App&, const IpcArgs& args) {
    if (auto mode = args.int32("mode"); !mode) return IpcOutcome::err(mode.error());
    return IpcOutcome::ok(nullptr);
}

IpcOutcome cmd_set_app_locale(App& app, const IpcArgs& args) {
    auto locale = args.text("locale");
    if (!locale) return IpcOutcome::err(locale.error());
    app.core.flags.set_tray_lang_english(locale_is_english(*locale));
    if (auto error = refresh_tray_menu(app)) return IpcOutcome::err("natv.trayRebuildFailed|" + *error);
    return IpcOutcome::ok(nullptr);
}

constexpr auto kCommands = std::to_array<IpcCommand>({
    {"get_run_in_background", cmd_get_run_in_background},
    {"set_run_in_background", cmd_set_run_in_background},
    {"refresh_tray", cmd_refresh_tray},
    {"set_android_orientation", cmd_set_android_orientation},
    {"set_app_locale", cmd_set_app_locale},
});

}  // namespace

bool locale_is_english(std::string_view locale) {
    return ascii_lower(locale.substr(0, locale.find_first_of("-_"))) != "vi";
}

IpcCommands general_ipc_commands() { return kCommands; }

}  // namespace vl
