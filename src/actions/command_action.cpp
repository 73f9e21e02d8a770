#include "actions/command_action.hpp"

#include <exception>

#include "platform/runtime.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr int kSignalExitBase = 128;

int shown_exit_code(const ProcessExit& exit) { return exit.signal ? kSignalExitBase + *exit.signal : exit.code; }

}  // namespace

ProcessCommand shell_process(std::string command) {
    return ProcessCommand{"/bin/sh", {"-c", std::move(command)}, ProgramLookup::as_given};
}

ActionResult shell_outcome(const RunResult& run) {
    if (!run) return std::unexpected("Failed to spawn shell: " + run.error().text);
    if (run->exit.succeeded()) return {};
    std::string err = valid_utf8(run->err);
    std::string_view message = trim(err);
    if (!message.empty()) return std::unexpected(std::string(message));
    return std::unexpected("Exit code: " + std::to_string(shown_exit_code(run->exit)));
}

ActionResult run_shell_command(ProcessesPort& processes, std::string_view command) {
    return shell_outcome(processes.run_captured(shell_process(std::string(command)), std::nullopt));
}

boost::asio::awaitable<ActionResult> run_command_action(ProcessesPort& processes, Runtime& runtime,
                                                        std::string_view command_value) {
    std::string command(trim(command_value));
    if (command.empty()) co_return std::unexpected("Command value is empty");
    try {
        // Captures by reference only: g++ 12 destroys a temporary that owns
        // memory twice when it spans a co_await. The frame outlives the job.
        ActionResult result = co_await run_blocking(
            runtime.blocking_pool(), [&processes, &command] { return run_shell_command(processes, command); });
        co_return result;
    } catch (const std::exception& error) {
        co_return std::unexpected(std::string("Shell task join error: ") + error.what());
    }
}

}  // namespace vl
