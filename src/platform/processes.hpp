// The processes port: starts other programs, either detached (the program
// runs on by itself and is reaped when it ends) or run to the end with its
// output read as it comes and an optional time limit.
//
// A program receives its arguments as they are: nothing is ever joined into
// a shell line. Every child inherits the environment and working folder of
// the companion and no descriptor but its standard input, output and error.
// Backends: sim/sim_processes (recorded spawns, scripted outcomes) and
// linux/posix_processes (posix_spawn).
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace vl {

enum class ProgramLookup {
    as_given,     // the path as written, relative to the working folder
    search_path,  // a name without "/" is looked up on PATH
};

struct ProcessCommand {
    std::string program;
    std::vector<std::string> args;  // after the program name
    ProgramLookup lookup = ProgramLookup::as_given;

    bool operator==(const ProcessCommand&) const = default;
};

// A failure of the system to start the program.
struct SpawnError {
    int os_code = 0;   // the error number (ENOENT, EACCES …)
    std::string text;  // os_error_text(os_code)
};

// How a finished process ended: its exit code, or the signal that ended it.
struct ProcessExit {
    int code = 0;
    std::optional<int> signal;

    bool succeeded() const { return !signal && code == 0; }
};

// Receives one output of a captured run piece by piece, as it is read, and
// keeps only what its user needs: the port itself holds no output.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void take(std::string_view bytes) = 0;
};

// Keeps nothing.
class DiscardOutput final : public OutputSink {
public:
    void take(std::string_view) override {}
};

// Keeps the first `limit` bytes of an output and drops the rest as it comes.
class OutputHead final : public OutputSink {
public:
    explicit OutputHead(std::size_t limit) : limit_(limit) {}
    void take(std::string_view bytes) override {
        std::size_t room = limit_ - kept_.size();
        if (bytes.size() > room) cut_ = true;
        kept_.append(bytes.substr(0, room));
    }
    const std::string& kept() const { return kept_; }
    // Whether anything was dropped.
    bool cut() const { return cut_; }

private:
    std::size_t limit_;
    std::string kept_;
    bool cut_ = false;
};

// When a captured run is over.
enum class RunEnd {
    // The program has ended and both outputs are closed (a background child
    // that keeps them open is waited for).
    outputs_closed,
    // The program itself has ended: what its outputs hold then is taken, and
    // the rest of its process group is ended.
    program_ended,
};

struct CaptureRequest {
    ProcessCommand command;
    // Counted from just after the start; the whole process group is ended
    // when it runs out.
    std::optional<std::chrono::milliseconds> time_limit;
    RunEnd end = RunEnd::outputs_closed;
};

enum class RunFailureKind {
    spawn,      // the program could not be started
    timed_out,  // the time limit ran out; the whole process group was ended
    wait,       // reading its output or waiting for it failed
};

struct RunFailure {
    RunFailureKind kind = RunFailureKind::spawn;
    std::string text;  // the operating system's text; empty for a time-out
};

using SpawnResult = std::expected<int, SpawnError>;  // the child's process id
using RunResult = std::expected<ProcessExit, RunFailure>;

class ProcessesPort {
public:
    virtual ~ProcessesPort() = default;

    // Starts the program with the companion's standard streams and returns at
    // once; the child is reaped when it ends, never waited for by the caller.
    virtual SpawnResult spawn_detached(const ProcessCommand& command) = 0;

    // Runs the program with empty standard input and both outputs read as
    // they come into `out` and `err`, until `request.end`. Awaited on the
    // runtime: the child's end and its outputs are watched through their
    // descriptors, so no thread waits for it. The child is reaped on every
    // path. Both sinks must outlive the run.
    virtual boost::asio::awaitable<RunResult> run_captured(const CaptureRequest& request, OutputSink& out,
                                                           OutputSink& err) = 0;

    // Every start fails with the text "process creation is unavailable".
    static std::unique_ptr<ProcessesPort> unavailable();
};

}  // namespace vl
