// The error of the last failed system call, as an error code.
#pragma once

#include <cerrno>
#include <system_error>

namespace vl {

inline std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace vl
