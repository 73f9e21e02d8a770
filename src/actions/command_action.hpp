// The "command" action: a command line run by the shell and waited for; a
// non-zero exit is reported with what the command wrote to standard error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "platform/processes.hpp"

namespace vl {

// Of a command's standard error at most this much is kept for its failure
// text; standard output is never kept.
inline constexpr std::size_t kCommandErrorKeepBytes = 64 * 1024;

// `/bin/sh -c <command>`: the command is one argument, never spliced into
// a line of our own.
ProcessCommand shell_process(std::string command);

// The failure text of what a command wrote to standard error: trimmed, and
// when more was written than kept, cut on a character boundary with "…".
// Empty when it wrote nothing but blanks. Pure.
std::string error_output_text(const OutputHead& err);

// The action's result for a finished (or failed) run. A command ended by a
// signal reports the exit code a shell would show: 128 + the signal. Pure.
ActionResult shell_outcome(const RunResult& run, const OutputHead& err);

// Runs the command with no input and no time limit until it has ended and
// its outputs are closed; awaited on the runtime, holding no thread.
// `command` must outlive the run.
boost::asio::awaitable<ActionResult> run_shell_command(ProcessesPort& processes, std::string_view command);

// Trims the command and runs it. `command_value` must outlive the action
// (it is copied before the first suspension).
boost::asio::awaitable<ActionResult> run_command_action(ProcessesPort& processes, std::string_view command_value);

}  // namespace vl
