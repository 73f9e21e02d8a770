// The top floor's own rows of the IPC command table: the tray, running in the
// background, the tray's language and the pads' window orientation.
#pragma once

#include <string_view>

#include "core/ipc_command.hpp"

namespace vl {

IpcCommands general_ipc_commands();

// "vi" (any case, alone or before "-" or "_" and a region) is Vietnamese;
// every other text English.
bool locale_is_english(std::string_view locale);

}  // namespace vl
