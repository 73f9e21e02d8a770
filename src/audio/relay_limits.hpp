// The bounds of the audio relay: how many sessions connections from the
// network can make it run. The README lists them.
#pragma once

#include <cstddef>

namespace vl {

// Relay sessions at once, per peer address and in all. A pad streams over
// one session (two for a moment while it reconnects); a household of twenty
// pads stays well below. A new connection beyond a bound evicts the oldest
// session that has not started streaming yet (of that address, then of
// all); when every session in the way is streaming, the newcomer is refused.
inline constexpr std::size_t kMaxRelaySessionsPerAddress = 8;
inline constexpr std::size_t kMaxRelaySessions = 64;

}  // namespace vl
