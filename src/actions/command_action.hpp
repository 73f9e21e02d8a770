// The "command" action: a command line run by the shell and waited for; a
// non-zero exit is reported with what the command wrote to standard error.
#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "platform/processes.hpp"

namespace vl {

class Runtime;

// `/bin/sh -c <command>`: the command is one argument, never spliced into
// a line of our own.
ProcessCommand shell_process(std::string command);

// The action's result for a finished (or failed) run. A command ended by a
// signal reports the exit code a shell would show: 128 + the signal. Pure.
ActionResult shell_outcome(const RunResult& run);

// Runs the command with no input and no time limit; blocking.
ActionResult run_shell_command(ProcessesPort& processes, std::string_view command);

// Trims the command and runs it on the blocking pool. `command_value` must
// outlive the action (it is copied before the first suspension).
boost::asio::awaitable<ActionResult> run_command_action(ProcessesPort& processes, Runtime& runtime,
                                                        std::string_view command_value);

}  // namespace vl
