// The PC's name as the pads are told it in the greeting.
#pragma once

#include <string>
#include <string_view>

namespace vl {

// The name without every trailing ".local" (a name ending in two loses both).
std::string strip_local_suffixes(std::string_view name);

// The system's host name, stripped; empty when it cannot be
// read or is not valid UTF-8.
std::string read_pc_host_name();

}  // namespace vl
