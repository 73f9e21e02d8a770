#include "platform/processes.hpp"

#include <cerrno>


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

std::unique_ptr<ProcessesPort> ProcessesPort::unavailable() { return std::make_unique<UnavailableProcesses>(); }

}  // namespace vl
