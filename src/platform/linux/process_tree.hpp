// Whether a process is a given process or one of its descendants, by walking
// the parent links in /proc.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>

namespace vl {

// The parent of `pid`, or none when the process is gone.
std::optional<pid_t> parent_process_of(pid_t pid);

// True when `pid` is `root` or descends from it; `parent_of` is the lookup (tests give their own).
bool in_process_tree(pid_t pid, pid_t root,
                     const std::function<std::optional<pid_t>(pid_t)>& parent_of = parent_process_of);

}  // namespace vl
