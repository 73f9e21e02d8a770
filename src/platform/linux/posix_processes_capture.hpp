// Collecting a started child on the runtime: both outputs read as they come,
// its end watched through a process descriptor, and an optional deadline
// after which its process group is ended. No thread waits for it.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <sys/types.h>

#include "platform/linux/posix_processes_spawn.hpp"
#include "platform/processes.hpp"

namespace vl {

// `pid` leads its own process group and has not been waited for; `out` and
// `err` are the non-blocking read ends of its outputs. Must run on a strand
// (or a single-threaded executor). On every outcome the child is reaped
// before this returns.
boost::asio::awaitable<RunResult> collect_child(pid_t pid, UniqueFd out, UniqueFd err, CaptureRequest request,
                                                OutputSink& out_sink, OutputSink& err_sink);

}  // namespace vl
