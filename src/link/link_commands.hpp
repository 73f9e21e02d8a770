// The device link's rows of the IPC command table: the connected pads, their
// audio outputs and the server's address and listener.
#pragma once

#include "core/ipc_command.hpp"

namespace vl {

IpcCommands link_ipc_commands();

}  // namespace vl
