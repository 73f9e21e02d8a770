// The audio relay's process-wide state, one per App (`app.audio`): the
// listener slot, the shared UDP socket, the session registry, and the gate
// that lets one relay sync at a time change them.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include "audio/relay_listener_slot.hpp"
#include "audio/relay_sessions.hpp"
#include "audio/relay_udp_socket.hpp"

namespace vl {

class AudioState {
public:
    explicit AudioState(boost::asio::any_io_executor executor) : relay_sync(std::move(executor)) {}
    AudioState(const AudioState&) = delete;
    AudioState& operator=(const AudioState&) = delete;

    RelayListenerSlot RELAY_LISTENER;
    RelayUdpSocketSlot RELAY_UDP_SOCKET;
    RelaySessions RELAY_SESSIONS;
    RelaySyncGate relay_sync;
};

}  // namespace vl
