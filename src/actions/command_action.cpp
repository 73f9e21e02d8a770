#include "actions/command_action.hpp"

#include <exception>

#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr int kSignalExitBase = 128;
constexpr std::string_view kCutMark = "\u2026";

int shown_exit_code(const ProcessExit& exit) { return exit.signal ? kSignalExitBase + *exit.signal : exit.code; }

}  // namespace

ProcessCommand shell_process(std::string command) {
    return ProcessCommand{"/bin/sh", {"-c", std::move(command)}, ProgramLookup::as_given};
}

std::string error_output_text(const OutputHead& err) {
    std::string_view kept = err.kept();
    if (err.cut()) kept = kept.substr(0, complete_utf8_length(kept));
    std::string text = valid_utf8(kept);
    std::string message(trim(text));
    if (err.cut() && !message.empty()) message += kCutMark;
    return message;
}

ActionResult shell_outcome(const RunResult& run, const OutputHead& err) {
    if (!run) return std::unexpected("Failed to spawn shell: " + run.error().text);
    if (run->succeeded()) return {};
    std::string message = error_output_text(err);
    if (!message.empty()) return std::unexpected(std::move(message));
    return std::unexpected("Exit code: " + std::to_string(shown_exit_code(*run)));
}

boost::asio::awaitable<ActionResult> run_shell_command(ProcessesPort& processes, std::string_view command) {
    CaptureRequest request{shell_process(std::string(command)), std::nullopt, RunEnd::outputs_closed};
    DiscardOutput out;
    OutputHead err(kCommandErrorKeepBytes);
    RunResult run = co_await processes.run_captured(request, out, err);
    co_return shell_outcome(run, err);
}

boost::asio::awaitable<ActionResult> run_command_action(ProcessesPort& processes, std::string_view command_value) {
    std::string command(trim(command_value));
    if (command.empty()) co_return std::unexpected("Command value is empty");
    try {
        ActionResult result = co_await run_shell_command(processes, command);
        co_return result;
    } catch (const std::exception& error) {
        co_return std::unexpected(std::string("Shell task join error: ") + error.what());
    }
}

}  // namespace vl
