// The audio subsystem's process-wide state, one per App (`app.audio`): the
// capture shared by every relay session, the relay's listener slot, the
// shared UDP socket, the session registry, the bounds on sessions, and the
// gate that lets one relay sync at a time change them.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include "audio/capture_state.hpp"
#include "audio/relay_limits.hpp"
#include "audio/relay_listener_slot.hpp"
#include "audio/relay_sessions.hpp"
#include "audio/relay_udp_socket.hpp"
#include "link/pending_connections.hpp"
#include "link/shed_log.hpp"

namespace vl {

class AudioState {
public:
    // Null ports: capture or volume is unavailable.
    AudioState(boost::asio::any_io_executor executor, CapturePort* capture_port, EndpointVolumePort* volume_port,
               EndpointVolumeCells& volume_cells, const CoreFlags& flags)
        : capture(capture_port, volume_port, volume_cells, flags),
          relay_sync(executor),
          relay_evicted(executor, "audio", "dropped relay sessions that had not started, oldest first"),
          relay_refused(std::move(executor), "audio", "refused relay connections, the sessions' bound is reached") {}
    AudioState(const AudioState&) = delete;
    AudioState& operator=(const AudioState&) = delete;

    CaptureState capture;
    RelayListenerSlot RELAY_LISTENER;
    RelayUdpSocketSlot RELAY_UDP_SOCKET;
    RelaySessions RELAY_SESSIONS;
    RelaySyncGate relay_sync;
    // Sessions from the network, bounded per address and in all; a session
    // settles here once it streams.
    PendingConnections relay_seats{{kMaxRelaySessionsPerAddress, kMaxRelaySessions}};
    ShedLog relay_evicted;
    ShedLog relay_refused;
};

}  // namespace vl
