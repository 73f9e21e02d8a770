#include "platform/sim/sim_processes.hpp"

#include <cstdlib>
#include <limits>

#include "platform/sim/sim_knobs.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr std::string_view kVariable = "VELMORA_SIM_PROCESSES";

std::expected<int, std::string> small_number(const SimKnobs& knobs, std::string_view key) {
    auto value = knobs.unsigned_or(key, 0);
    if (!value) return std::unexpected(value.error());
    if (*value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        return std::unexpected("knob " + std::string(key) + " is too large");
    }
    return static_cast<int>(*value);
}

std::expected<SimProcessesOptions, std::string> read_options(const SimKnobs& knobs) {
    if (auto unknown = knobs.reject_unknown({"spawn_error", "exit", "signal", "stdout", "stderr", "time_out"})) {
        return std::unexpected(*unknown);
    }
    SimProcessesOptions options;
    auto spawn_error = small_number(knobs, "spawn_error");
    auto exit_code = small_number(knobs, "exit");
    auto signal = small_number(knobs, "signal");
    auto time_out = knobs.flag_or("time_out", false);
    for (const auto* error : {&spawn_error, &exit_code, &signal}) {
        if (!*error) return std::unexpected(error->error());
    }
    if (!time_out) return std::unexpected(time_out.error());
    options.spawn_error = *spawn_error;
    options.exit_code = *exit_code;
    options.signal = *signal;
    options.out = std::string(knobs.text("stdout").value_or(""));
    options.err = std::string(knobs.text("stderr").value_or(""));
    options.time_out = *time_out;
    return options;
}

}  // namespace

std::expected<SimProcesses::Options, std::string> SimProcesses::options_from_knobs(std::string_view text) {
    return read_sim_knobs<Options>(kVariable, text, read_options);
}

std::unique_ptr<SimProcesses> SimProcesses::from_environment() { return sim_from_environment<SimProcesses>(kVariable.data(), "processes"); }

SpawnResult SimProcesses::spawn_detached(const ProcessCommand& command) {
    record(RecordedSpawn{command, true, std::nullopt, RunEnd::outputs_closed});
    if (options_.spawn_error != 0) {
        return std::unexpected(SpawnError{options_.spawn_error, os_error_text(options_.spawn_error)});
    }
    std::lock_guard guard(mutex_);
    return next_pid_++;
}

boost::asio::awaitable<RunResult> SimProcesses::run_captured(const CaptureRequest& request, OutputSink& out,
                                                             OutputSink& err) {
    record(RecordedSpawn{request.command, false, request.time_limit, request.end});
    if (options_.spawn_error != 0) {
        co_return std::unexpected(RunFailure{RunFailureKind::spawn, os_error_text(options_.spawn_error)});
    }
    if (options_.time_out && request.time_limit) co_return std::unexpected(RunFailure{RunFailureKind::timed_out, {}});
    out.take(options_.out);
    err.take(options_.err);
    if (options_.signal != 0) co_return ProcessExit{.code = 0, .signal = options_.signal};
    co_return ProcessExit{.code = options_.exit_code, .signal = std::nullopt};
}

std::vector<RecordedSpawn> SimProcesses::spawns() const {
    std::lock_guard guard(mutex_);
    return spawns_;
}

void SimProcesses::record(RecordedSpawn spawn) {
    std::lock_guard guard(mutex_);
    spawns_.push_back(std::move(spawn));
}

}  // namespace vl
