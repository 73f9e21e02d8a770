// The machine's host name as the system reports it. Defined by the
// platform's backend (linux/host_name: gethostname).
#pragma once

#include <optional>
#include <string>

namespace vl {

// Nothing when it cannot be read.
std::optional<std::string> system_host_name();

}  // namespace vl
