// Limits of the process that the companion sets for itself at start-up;
// defined by the platform's backend (linux/process_limits: setrlimit).
#pragma once

#include <cstddef>

namespace vl {

// Raises the soft limit of open descriptors to the hard limit, so that a
// crowd of idle sockets cannot take the last descriptor from the pads and
// the dashboard. Leaves the limit as it is when that fails.
void raise_open_file_limit();

// Large blocks (layouts, messages, transfers of a few MiB) go back to the
// system as soon as they are freed, instead of staying with the allocator:
// the memory a peer made the companion hold is given back when the bound
// drops it, not kept as the process's high-water mark.
void return_large_blocks_when_freed();

// The process's limit of open descriptors as it stands (the soft limit);
// a limit that cannot be read or is unlimited counts as 1,048,576.
std::size_t open_file_limit();

}  // namespace vl
