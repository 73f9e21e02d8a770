// What the connection sniff needs of a socket beyond Asio: whether the peer
// has finished sending, and a shutdown that any thread may make while the
// socket's own task waits on it. Defined by the platform's backend
// (linux/socket_state: poll, shutdown).
#pragma once

namespace vl {

// True once the peer has shut down its sending side or the connection has
// failed: no further byte can arrive. Does not wait.
bool peer_finished_sending(int descriptor);

// Shuts both directions of a connected socket down without closing the
// descriptor: every wait on it ends (reads see the end of the stream), and
// the task that owns it closes it as usual.
void shut_down_both_ways(int descriptor);

}  // namespace vl
