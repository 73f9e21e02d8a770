// The body shared by the commands that switch a saved preference on or off.
#pragma once

#include <string_view>

#include "core/app.hpp"
#include "core/ipc_args.hpp"
#include "core/prefs.hpp"
#include "platform/shell/ipc.hpp"

namespace vl {

// Reads the argument "enabled" and writes the preference first; `apply`
// follows only a successful save.
template <class Apply>
IpcOutcome save_flag(App& app, const IpcArgs& args, std::string_view pref, Apply apply) {
    auto enabled = args.boolean("enabled");
    if (!enabled) return IpcOutcome::err(enabled.error());
    if (auto error = save_pref(app.config_dir(), pref, *enabled)) return IpcOutcome::err(*error);
    apply(*enabled);
    return IpcOutcome::ok(nullptr);
}

}  // namespace vl
