// When the audio relay listens, and the listener itself. The relay listens
// on TCP and UDP port 8091 of all IPv4 interfaces exactly while the layout
// holds a relay button (TCP alone when the UDP port cannot be bound). The
// listener starts one session per accepted connection and answers the UDP
// registrations of the sessions that send audio over UDP.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include "audio/relay_udp_socket.hpp"
#include "audio/relay_wire.hpp"
#include "platform/listener.hpp"
#include "util/json.hpp"

namespace vl {

struct App;
class RelaySessions;

using RelayConnectionHandler = AcceptHandler;

// Starts or stops the listeners so that they run exactly when the layout
// holds a relay button; a running relay is left alone. The error is the
// "natv.audioBind" text when the TCP port cannot be bound. One sync at a
// time: an overlapping call waits for the one before it.
boost::asio::awaitable<std::optional<std::string>> sync_audio_relay(App& app, const Json& layout);

// The start-up task: syncs the relay with the stored layout (or the default)
// and ends; a failure is logged.
boost::asio::awaitable<void> start_audio_relay_task(App& app);

// The listener's task body: the accept loop, which hands every connection
// to `on_connection`, and with a UDP socket the registration loop beside it,
// until the accept loop ends or the task is aborted.
boost::asio::awaitable<void> run_relay_listener(boost::asio::ip::tcp::acceptor tcp, SharedRelayUdpSocket udp,
                                                RelaySessions& sessions, RelayConnectionHandler on_connection);

// The answer to one datagram on the UDP port: the acknowledgement when it is
// a registration whose address the session's queue took, else nothing (a
// short datagram, another magic, an id no open session holds, a full queue).
std::optional<std::array<std::uint8_t, kRelayAckSize>> relay_registration_reply(RelaySessions& sessions,
                                                                                RelayByteView datagram,
                                                                                const boost::asio::ip::udp::endpoint& source);

}  // namespace vl
