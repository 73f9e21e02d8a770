// What the connections need of a socket beyond Asio: whether the peer has
// finished sending, how many bytes the peer has taken, and a shutdown that
// any thread may make while the socket's own task waits on it. Defined by
// the platform's backend (linux/socket_state: poll, TCP_INFO, shutdown).
#pragma once

#include <cstdint>
#include <optional>

namespace vl {

// True once the peer has shut down its sending side or the connection has
// failed: no further byte can arrive. Does not wait.
bool peer_finished_sending(int descriptor);

// How many bytes the peer of a TCP connection has acknowledged so far: it
// grows while the peer takes what is sent, and stands still while the peer
// reads nothing (its window full). Nothing when it cannot be read.
std::optional<std::uint64_t> bytes_taken_by_peer(int descriptor);

// Shuts both directions of a connected socket down without closing the
// descriptor: every wait on it ends (reads see the end of the stream), and
// the task that owns it closes it as usual.
void shut_down_both_ways(int descriptor);

}  // namespace vl
