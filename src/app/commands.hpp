// The bodies of the IPC commands, as the dispatcher's table names them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/ipc_command.hpp"

namespace vl {

struct App;
using boost::asio::awaitable;

// General commands (general_commands.cpp).
IpcOutcome cmd_get_run_in_background(App&, const IpcArgs&);
IpcOutcome cmd_refresh_tray(App&, const IpcArgs&);
IpcOutcome cmd_set_run_in_background(App&, const IpcArgs&);
IpcOutcome cmd_set_android_orientation(App&, const IpcArgs&);
IpcOutcome cmd_set_app_locale(App&, const IpcArgs&);

// "vi" (any case, alone or before "-" or "_" and a region) is Vietnamese;
// every other text English.
bool locale_is_english(std::string_view locale);

}  // namespace vl
