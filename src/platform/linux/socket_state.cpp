#include "platform/socket_state.hpp"

#include <cstddef>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace vl {

bool peer_finished_sending(int descriptor) {
    pollfd watched{descriptor, POLLRDHUP, 0};
    if (::poll(&watched, 1, 0) != 1) return false;
    return (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::optional<std::uint64_t> bytes_taken_by_peer(int descriptor) {
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
    if (length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof(info.tcpi_bytes_acked)) return std::nullopt;
    return info.tcpi_bytes_acked;
}

void shut_down_both_ways(int descriptor) { ::shutdown(descriptor, SHUT_RDWR); }

}  // namespace vl
