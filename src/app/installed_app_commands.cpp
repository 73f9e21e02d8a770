#include "app/commands.hpp"
#include "core/installed_apps.hpp"

namespace vl {

IpcOutcome cmd_list_installed_apps(App&, const IpcArgs&) {
    OrderedJson apps = OrderedJson::array();
    for (const auto& app : list_installed_apps()) apps.push_back(installed_app_json(app));
    return IpcOutcome::ok(Json(apps));
}

IpcOutcome cmd_resolve_shortcut(App&, const IpcArgs& args) {
    auto path = args.text("lnkPath");
    if (!path) return IpcOutcome::err(path.error());
    auto command = resolve_shortcut(*path);
    if (!command) return IpcOutcome::err(command.error());
    return IpcOutcome::ok(*command);
}

}  // namespace vl
