// The "system" action: lock, sleep, shut down or restart the PC by starting
// the session's own tool for it (found on PATH), not waiting for it.
#pragma once

#include <optional>
#include <string_view>

#include "actions/action_result.hpp"
#include "platform/processes.hpp"

namespace vl {

// The tool and arguments for an action name (exact, case-sensitive); none
// for a name that is not one. Pure.
std::optional<ProcessCommand> system_action_command(std::string_view action);

ActionResult run_system_action(ProcessesPort& processes, std::string_view action);

}  // namespace vl
