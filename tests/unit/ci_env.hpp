// Whether the tests run under CI (CI=true), where a test whose daemon cannot
// start fails instead of being skipped.
#pragma once

#include <cstdlib>
#include <string_view>

namespace vl {

inline bool running_in_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

}  // namespace vl
