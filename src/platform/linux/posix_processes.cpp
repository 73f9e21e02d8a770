#include "platform/linux/posix_processes.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/linux/posix_processes_capture.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

SpawnError spawn_error(int code) { return SpawnError{code, os_error_text(code)}; }

RunFailure start_failure(int code) { return RunFailure{RunFailureKind::spawn, os_error_text(code)}; }

// Holds one of the captured runs' places while it lives.
class RunPlace {
public:
    explicit RunPlace(std::atomic<std::size_t>& runs) : runs_(runs), number_(++runs) {}
    RunPlace(const RunPlace&) = delete;
    RunPlace& operator=(const RunPlace&) = delete;
    ~RunPlace() { --runs_; }
    // How many runs there are with this one.
    std::size_t number() const { return number_; }

private:
    std::atomic<std::size_t>& runs_;
    std::size_t number_;
};

}  // namespace

SpawnResult PosixProcesses::spawn_detached(const ProcessCommand& command) {
    auto pid = spawn_child(command, ChildStreams{});
    if (!pid) return std::unexpected(spawn_error(pid.error()));
    reaper_.adopt(*pid);
    return *pid;
}

boost::asio::awaitable<RunResult> PosixProcesses::run_captured(const CaptureRequest& request, OutputSink& out_sink,
                                                               OutputSink& err_sink) {
    RunPlace place(runs_);
    if (place.number() > max_runs_) {
        std::string text = "too many programs running (" + std::to_string(max_runs_) + ")";
        log_line("warn", "processes", "not started: " + text);
        co_return std::unexpected(RunFailure{RunFailureKind::spawn, std::move(text)});
    }
    auto input = open_null_input();
    if (!input) co_return std::unexpected(start_failure(input.error()));
    auto out = make_pipe(true);
    if (!out) co_return std::unexpected(start_failure(out.error()));
    auto err = make_pipe(true);
    if (!err) co_return std::unexpected(start_failure(err.error()));
    auto pid = spawn_child(request.command, ChildStreams{input->get(), out->write.get(), err->write.get()});
    if (!pid) co_return std::unexpected(start_failure(pid.error()));
    // Our copies of the write ends must go, or the outputs never reach their end.
    out->write.reset();
    err->write.reset();
    // The child's readers, its exit watch and its deadline take turns on one strand.
    auto strand = boost::asio::make_strand(co_await boost::asio::this_coro::executor);
    auto collecting = collect_child(*pid, std::move(out->read), std::move(err->read), request, out_sink, err_sink);
    RunResult result = co_await boost::asio::co_spawn(strand, std::move(collecting), boost::asio::use_awaitable);
    co_return result;
}

}  // namespace vl
