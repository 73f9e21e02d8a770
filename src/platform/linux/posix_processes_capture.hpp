// Collecting a started child: both outputs read to their end, then its exit
// status, with an optional deadline after which its process group is ended.
#pragma once

#include <chrono>
#include <optional>

#include <sys/types.h>

#include "platform/linux/posix_processes_spawn.hpp"
#include "platform/processes.hpp"

namespace vl {

// `pid` leads its own process group and has not been waited for. On every
// outcome the child is reaped before this returns.
RunResult collect_child(pid_t pid, UniqueFd out, UniqueFd err,
                        std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace vl
