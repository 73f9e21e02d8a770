#include "platform/processes.hpp"

#include <cerrno>

#include "platform/linux/posix_processes.hpp"
#include "platform/port_selection.hpp"
#include "platform/sim/sim_processes.hpp"

namespace vl {
namespace {

constexpr std::string_view kUnavailable = "process creation is unavailable";

class UnavailableProcesses final : public ProcessesPort {
public:
    SpawnResult spawn_detached(const ProcessCommand&) override {
        return std::unexpected(SpawnError{ENOSYS, std::string(kUnavailable)});
    }
    RunResult run_captured(const ProcessCommand&, std::optional<std::chrono::milliseconds>) override {
        return std::unexpected(RunFailure{RunFailureKind::spawn, std::string(kUnavailable)});
    }
};

}  // namespace

ProcessesPort& unavailable_processes() {
    static UnavailableProcesses port;
    return port;
}

std::unique_ptr<ProcessesPort> select_processes_port() {
    return select_port<ProcessesPort>(
        "processes", [] { return std::make_unique<PosixProcesses>(); },
        [] { return SimProcesses::from_environment(); });
}

}  // namespace vl
