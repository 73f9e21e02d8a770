// The network port: the list of network adapters with their IPv4 addresses,
// and the route probe that asks the system which local address it would use
// to reach the outside. Backends: sim/sim_network (settable, for tests) and
// linux/linux_network (getifaddrs).
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct Ipv4Address {
    std::array<std::uint8_t, 4> octets{};

    auto operator<=>(const Ipv4Address&) const = default;
    // Dotted decimal, "192.168.1.20".
    std::string to_string() const;
};

// Dotted decimal with exactly four parts; nullopt for anything else.
std::optional<Ipv4Address> parse_ipv4(std::string_view text);

// The kind of link, from the hardware type.
enum class LinkType { other, ppp, tunnel };

struct NetworkAdapter {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool point_to_point = false;
    LinkType link = LinkType::other;
    std::vector<Ipv4Address> ipv4;
};

class NetworkInfo {
public:
    virtual ~NetworkInfo() = default;
    // Every adapter the system lists, up or not; empty when enumeration fails.
    virtual std::vector<NetworkAdapter> adapters() const = 0;
    // The local IPv4 address of a UDP socket connected to a documentation
    // address (nothing is sent); nullopt when any step fails.
    virtual std::optional<Ipv4Address> probe_local_ipv4() const = 0;

    // No network to enumerate: no adapters, no probe answer.
    static std::unique_ptr<NetworkInfo> unavailable();
};

}  // namespace vl
