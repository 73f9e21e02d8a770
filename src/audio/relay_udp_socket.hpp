// The relay's UDP socket as a shared handle, and RELAY_UDP_SOCKET, the slot
// that sessions take their share from. The listener receives on the socket;
// everyone sends through `send_to`, which may be called from any thread at
// once because it goes straight to the system and never waits.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include <boost/asio/ip/udp.hpp>
#include <boost/system/error_code.hpp>

namespace vl {

class RelayUdpSocket {
public:
    explicit RelayUdpSocket(boost::asio::ip::udp::socket socket) : socket_(std::move(socket)) {}

    // For the listener's receive loop only.
    boost::asio::ip::udp::socket& socket() { return socket_; }

    // One datagram, sent without waiting; a full send buffer is an error
    // like any other (the datagram is lost).
    boost::system::error_code send_to(const boost::asio::ip::udp::endpoint& to, std::span<const std::uint8_t> bytes);

    // The bound port; nullopt when the system cannot tell.
    std::optional<std::uint16_t> local_port() const;

private:
    boost::asio::ip::udp::socket socket_;
};

// The socket closes when the last share is released.
using SharedRelayUdpSocket = std::shared_ptr<RelayUdpSocket>;

class RelayUdpSocketSlot {
public:
    // A share of the socket, or null while there is none.
    SharedRelayUdpSocket share() const;
    // Replaces (and releases) what the slot holds.
    void put(SharedRelayUdpSocket socket);
    void clear();

private:
    mutable std::mutex lock_;
    SharedRelayUdpSocket socket_;
};

}  // namespace vl
