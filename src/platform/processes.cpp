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
    boost::asio::awaitable<RunResult> run_captured(const CaptureRequest&, OutputSink&, OutputSink&) override {
        co_return std::unexpected(RunFailure{RunFailureKind::spawn, std::string(kUnavailable)});
    }
};

}  // namespace

std::unique_ptr<ProcessesPort> ProcessesPort::unavailable() { return std::make_unique<UnavailableProcesses>(); }

}  // namespace vl
