// The processes port on POSIX systems.
//
// How the Windows process model that the actions were designed for maps
// onto it:
//
//   Windows                               here
//   CreateProcess with a command line     posix_spawn / posix_spawnp with an argument vector:
//     quoted by the MSVC rules              each argument reaches the program as it is
//   a program name searched by the        ProgramLookup::search_path: PATH, no suffix added
//     system, ".exe" added
//   CREATE_NO_WINDOW, handles inherited   no window to suppress; only descriptors 0-2 pass
//                                           (closefrom in the child, close-on-exec everywhere)
//   closing the process handle at once    the child is reaped by a reaper thread (pidfd + poll)
//   waiting for a captured run            its pidfd and pipes watched on the runtime (no thread)
//   a job that ends an abandoned child    its own process group, killed as a whole (SIGKILL)
//   GetLastError text                     os_error_text(errno)
//
// Children start with default signal dispositions and an empty signal mask:
// the companion ignores SIGPIPE, and an ignored signal would otherwise stay
// ignored in every program it starts.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/linux/posix_processes_reaper.hpp"
#include "platform/processes.hpp"
#include "platform/work_bounds.hpp"

namespace vl {

class PosixProcesses final : public ProcessesPort {
public:
    explicit PosixProcesses(std::size_t max_captured_runs = kMaxCapturedRuns) : max_runs_(max_captured_runs) {}

    SpawnResult spawn_detached(const ProcessCommand& command) override;
    boost::asio::awaitable<RunResult> run_captured(const CaptureRequest& request, OutputSink& out,
                                                   OutputSink& err) override;

private:
    ChildReaper reaper_;
    const std::size_t max_runs_;
    std::atomic<std::size_t> runs_ = 0;
};

}  // namespace vl
