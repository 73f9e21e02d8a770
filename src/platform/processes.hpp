// The processes port: starts other programs, either detached (the program
// runs on by itself and is reaped when it ends) or run to the end with its
// output captured and an optional time limit.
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
#include <vector>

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

struct CapturedRun {
    ProcessExit exit;
    std::string out;  // standard output, raw bytes
    std::string err;  // standard error, raw bytes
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
using RunResult = std::expected<CapturedRun, RunFailure>;

class ProcessesPort {
public:
    virtual ~ProcessesPort() = default;

    // Starts the program with the companion's standard streams and returns at
    // once; the child is reaped when it ends, never waited for by the caller.
    virtual SpawnResult spawn_detached(const ProcessCommand& command) = 0;

    // Runs the program with empty standard input and both outputs captured,
    // until it has ended and both outputs are closed. With a time limit
    // (counted from just after the start) its whole process group is ended
    // when the limit runs out. Blocking: call it on the blocking pool.
    virtual RunResult run_captured(const ProcessCommand& command,
                                   std::optional<std::chrono::milliseconds> time_limit) = 0;

    // Every start fails with the text "process creation is unavailable".
    static std::unique_ptr<ProcessesPort> unavailable();
};

}  // namespace vl
