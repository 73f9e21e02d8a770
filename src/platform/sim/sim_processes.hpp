// The simulated processes port: starts nothing, records every start in
// order, and answers with the outcome its knobs script. VELMORA_SIM_PROCESSES
// keys (defaults): spawn_error=0 (the error number with which every start
// fails, 0 = none), exit=0 (the exit code of captured runs), signal=0 (the
// signal that ends captured runs, 0 = none), stdout= and stderr= (their
// outputs), time_out=0 (1: captured runs with a time limit run out).
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.hpp"

namespace vl {

struct SimProcessesOptions {
    int spawn_error = 0;
    int exit_code = 0;
    int signal = 0;
    std::string out = {};
    std::string err = {};
    bool time_out = false;
};

struct RecordedSpawn {
    ProcessCommand command;
    bool detached = false;
    std::optional<std::chrono::milliseconds> time_limit;  // captured runs only
    RunEnd end = RunEnd::outputs_closed;                  // captured runs only
};

class SimProcesses final : public ProcessesPort {
public:
    using Options = SimProcessesOptions;

    static std::expected<Options, std::string> options_from_knobs(std::string_view knobs);
    // Options from VELMORA_SIM_PROCESSES; malformed knobs are logged and the
    // defaults used.
    static std::unique_ptr<SimProcesses> from_environment();

    explicit SimProcesses(Options options = {}) : options_(std::move(options)) {}

    SpawnResult spawn_detached(const ProcessCommand& command) override;
    boost::asio::awaitable<RunResult> run_captured(const CaptureRequest& request, OutputSink& out,
                                                   OutputSink& err) override;

    // Every start asked for so far, failed ones included, in order.
    std::vector<RecordedSpawn> spawns() const;

private:
    void record(RecordedSpawn spawn);

    Options options_;
    mutable std::mutex mutex_;
    std::vector<RecordedSpawn> spawns_;
    int next_pid_ = 1000;
};

}  // namespace vl
