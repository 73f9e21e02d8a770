// Limits of the process that the companion sets for itself at start-up;
// defined by the platform's backend (linux/process_limits: setrlimit).
#pragma once

namespace vl {

// Raises the soft limit of open descriptors to the hard limit, so that a
// crowd of idle sockets cannot take the last descriptor from the pads and
// the dashboard. Leaves the limit as it is when that fails.
void raise_open_file_limit();

}  // namespace vl
