#include "audio/relay_udp_socket.hpp"

#include <cerrno>

#include <sys/socket.h>

namespace vl {

boost::system::error_code RelayUdpSocket::send_to(const boost::asio::ip::udp::endpoint& to,
                                                  std::span<const std::uint8_t> bytes) {
    ssize_t sent = ::sendto(socket_.native_handle(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                            to.data(), static_cast<socklen_t>(to.size()));
    if (sent < 0) return {errno, boost::system::system_category()};
    return {};
}

std::optional<std::uint16_t> RelayUdpSocket::local_port() const {
    boost::system::error_code ec;
    auto endpoint = socket_.local_endpoint(ec);
    if (ec) return std::nullopt;
    return endpoint.port();
}

SharedRelayUdpSocket RelayUdpSocketSlot::share() const {
    std::lock_guard guard(lock_);
    return socket_;
}

void RelayUdpSocketSlot::put(SharedRelayUdpSocket socket) {
    SharedRelayUdpSocket released;
    std::lock_guard guard(lock_);
    released = std::exchange(socket_, std::move(socket));
}

void RelayUdpSocketSlot::clear() { put(nullptr); }

}  // namespace vl
