// What a listener does when one accept fails: failures that leave the
// listener sound are retried after a short pause; any other ends it.
#pragma once

#include <chrono>

namespace vl {

// A pause before accepting again after a failure that passes.
inline constexpr std::chrono::milliseconds kAcceptRetryPause{100};

// Failures of one accept that leave the listener sound: the peer gave up, a
// descriptor or memory limit was hit, a signal came, or (Linux) an error
// already pending on the new connection was reported by accept.
bool is_passing_accept_error(int error);

}  // namespace vl
