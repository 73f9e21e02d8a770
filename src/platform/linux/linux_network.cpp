#include "platform/linux/linux_network.hpp"

#include <cstring>
#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vl {
namespace {

// Not in glibc's <net/if_arp.h>; the kernel's value for GRE over IPv6.
constexpr unsigned short kArphrdIp6Gre = 823;

LinkType link_type_of(unsigned short hardware_type) {
    switch (hardware_type) {
        case ARPHRD_PPP:
            return LinkType::ppp;
        case ARPHRD_TUNNEL:
        case ARPHRD_TUNNEL6:
        case ARPHRD_SIT:
        case ARPHRD_IPGRE:
        case kArphrdIp6Gre:
        case ARPHRD_NONE:
            return LinkType::tunnel;
        default:
            return LinkType::other;
    }
}

Ipv4Address from_in_addr(const in_addr& address) {
    Ipv4Address result;
    static_assert(sizeof address.s_addr == sizeof result.octets);
    // s_addr is in network order, which is the octets' order.
    std::memcpy(result.octets.data(), &address.s_addr, result.octets.size());
    return result;
}

NetworkAdapter* find_adapter(std::vector<NetworkAdapter>& adapters, std::string_view name) {
    for (auto& adapter : adapters) {
        if (adapter.name == name) return &adapter;
    }
    return nullptr;
}

// An address with an alias label ("eth0:1") belongs to its interface ("eth0").
NetworkAdapter& adapter_for_entry(std::vector<NetworkAdapter>& adapters, const ifaddrs& entry) {
    std::string_view name = entry.ifa_name;
    if (auto* found = find_adapter(adapters, name)) return *found;
    if (auto colon = name.find(':'); colon != std::string_view::npos) {
        if (auto* found = find_adapter(adapters, name.substr(0, colon))) return *found;
    }
    NetworkAdapter adapter;
    adapter.name = std::string(name);
    adapter.up = (entry.ifa_flags & IFF_UP) != 0;
    adapter.running = (entry.ifa_flags & IFF_RUNNING) != 0;
    adapter.loopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
    adapter.point_to_point = (entry.ifa_flags & IFF_POINTOPOINT) != 0;
    adapters.push_back(std::move(adapter));
    return adapters.back();
}

void add_entry(std::vector<NetworkAdapter>& adapters, const ifaddrs& entry) {
    NetworkAdapter& adapter = adapter_for_entry(adapters, entry);
    if (entry.ifa_addr == nullptr) return;
    if (entry.ifa_addr->sa_family == AF_PACKET) {
        adapter.link = link_type_of(reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr)->sll_hatype);
    } else if (entry.ifa_addr->sa_family == AF_INET) {
        adapter.ipv4.push_back(from_in_addr(reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr));
    }
}

sockaddr_in socket_address(std::uint32_t host_order_address, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host_order_address);
    return address;
}

std::optional<Ipv4Address> probe_with_socket(int fd) {
    // 192.0.2.1 is a documentation address: connecting a UDP socket sends
    // nothing, it only makes the system pick the outgoing interface.
    constexpr std::uint32_t kDocumentationAddress = (192u << 24) | (0u << 16) | (2u << 8) | 1u;
    sockaddr_in any = socket_address(INADDR_ANY, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
    sockaddr_in remote = socket_address(kDocumentationAddress, 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) return std::nullopt;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
    if (local.ss_family != AF_INET) return std::nullopt;
    return from_in_addr(reinterpret_cast<const sockaddr_in*>(&local)->sin_addr);
}

}  // namespace

std::vector<NetworkAdapter> LinuxNetworkInfo::adapters() const {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
    std::vector<NetworkAdapter> adapters;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name != nullptr) add_entry(adapters, *entry);
    }
    return adapters;
}

std::optional<Ipv4Address> LinuxNetworkInfo::probe_local_ipv4() const {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    auto local = probe_with_socket(fd);
    ::close(fd);
    return local;
}

}  // namespace vl
