// One relay session: the client's hello (or the legacy mode after 400 ms),
// a subscription to the shared capture, and the stream until either side
// ends it: raw PCM after the legacy header, or framed Opus or PCM with
// sequence numbers and timestamps over TCP or, for Opus, UDP, tuned to the
// client's receiver reports and the PC's load.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/blocking_pool.hpp"

namespace vl {

class CaptureState;
class RelaySessions;
class RelayUdpSocketSlot;

// What a session reaches outside itself.
struct RelaySessionEnv {
    CaptureState& capture;
    RelayUdpSocketSlot& udp_slot;
    RelaySessions& sessions;
    BlockingPool& blocking;
    // Random 32-bit values for the session id (OS randomness unless a test
    // puts its own here).
    std::function<std::uint32_t()> random_id;
    // How long a write to the client may take before it counts as failed: a
    // client that stops reading cannot hold the session and its memory.
    // Checked on the session's once-a-second tick, so such a write ends
    // within a second after this.
    std::chrono::milliseconds write_timeout{std::chrono::seconds(10)};
    // Called once the session streams (its header is out), and once it ends,
    // before its connection closes.
    std::function<void()> started = {};
    std::function<void()> ending = {};
    // True once the session was evicted to make room for a newer one: it
    // ends without a word (the eviction is logged where it is decided).
    std::function<bool()> evicted = {};
};
// How long the hello may take.
inline constexpr std::chrono::milliseconds kRelayHelloWait{400};

// Serves the connection until the session ends. The connection's executor
// (a strand of its own) runs everything of the session.
boost::asio::awaitable<void> run_relay_session(RelaySessionEnv env, boost::asio::ip::tcp::socket connection,
                                               boost::asio::ip::tcp::endpoint peer);

// A random 32-bit value from the operating system (getrandom, else the
// library's random device).
std::uint32_t os_random_u32();

}  // namespace vl
