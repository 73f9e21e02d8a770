#include "platform/linux/posix_processes.hpp"

#include "platform/linux/posix_processes_capture.hpp"
#include "util/error_text.hpp"

namespace vl {
namespace {

SpawnError spawn_error(int code) { return SpawnError{code, os_error_text(code)}; }

RunFailure start_failure(int code) { return RunFailure{RunFailureKind::spawn, os_error_text(code)}; }

}  // namespace

SpawnResult PosixProcesses::spawn_detached(const ProcessCommand& command) {
    auto pid = spawn_child(command, ChildStreams{});
    if (!pid) return std::unexpected(spawn_error(pid.error()));
    reaper_.adopt(*pid);
    return *pid;
}

RunResult PosixProcesses::run_captured(const ProcessCommand& command,
                                       std::optional<std::chrono::milliseconds> time_limit) {
    auto input = open_null_input();
    if (!input) return std::unexpected(start_failure(input.error()));
    auto out = make_pipe();
    if (!out) return std::unexpected(start_failure(out.error()));
    auto err = make_pipe();
    if (!err) return std::unexpected(start_failure(err.error()));
    auto pid = spawn_child(command, ChildStreams{input->get(), out->write.get(), err->write.get()});
    if (!pid) return std::unexpected(start_failure(pid.error()));
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (time_limit) deadline = std::chrono::steady_clock::now() + *time_limit;
    // Our copies of the write ends must go, or the outputs never reach their end.
    out->write.reset();
    err->write.reset();
    return collect_child(*pid, std::move(out->read), std::move(err->read), deadline);
}

}  // namespace vl
