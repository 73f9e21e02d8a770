// The dispatcher of the dashboard's IPC commands: the joined tables of every
// subsystem, each name once (core/ipc_command.hpp says how a row runs).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ipc_command.hpp"

namespace vl {

// The joined tables. Names are compared exactly; were one declared by two
// tables, the first would hide the other (the unit tests check for that).
std::span<const IpcCommand> ipc_commands();
const IpcCommand* find_ipc_command(std::string_view name);

// Answers every call exactly once through `done`; an unknown name is refused.
void invoke_dispatch(App& app, std::string name, Json args, IpcDone done);

}  // namespace vl
