// The pads' audio's rows of the IPC command table: where each pad plays, its
// volume, the level normaliser and whether the PC volume can be read.
#pragma once

#include "core/ipc_command.hpp"

namespace vl {

IpcCommands audio_ipc_commands();

}  // namespace vl
