#include "platform/socket_state.hpp"

#include <poll.h>
#include <sys/socket.h>

namespace vl {

bool peer_finished_sending(int descriptor) {
    pollfd watched{descriptor, POLLRDHUP, 0};
    if (::poll(&watched, 1, 0) != 1) return false;
    return (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void shut_down_both_ways(int descriptor) { ::shutdown(descriptor, SHUT_RDWR); }

}  // namespace vl
