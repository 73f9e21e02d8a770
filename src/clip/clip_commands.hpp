// The clipboard exchange's rows of the IPC command table.
#pragma once

#include "core/ipc_command.hpp"

namespace vl {

IpcCommands clip_ipc_commands();

}  // namespace vl
