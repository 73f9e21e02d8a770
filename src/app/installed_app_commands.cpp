#include "app/commands.hpp"
#include "clip/clip_state.hpp"
#include "clip/clipboard_access.hpp"
#include "core/app.hpp"
#include "core/installed_apps.hpp"
#include "platform/ports.hpp"
#include "util/unicode.hpp"

namespace vl {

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

// The paths of the clipboard's file list, trimmed, the empty ones left out.
IpcOutcome cmd_read_clipboard_files(App& app, const IpcArgs&) {
    auto files = read_clipboard_file_list(*app.clip);
    if (!files) return IpcOutcome::err("Clipboard error: " + files.error().text());
    Json paths = Json::array();
    for (const auto& file : *files) {
        if (auto path = trim(file); !path.empty()) paths.push_back(std::string(path));
    }
    return IpcOutcome::ok(std::move(paths));
}

}  // namespace vl
