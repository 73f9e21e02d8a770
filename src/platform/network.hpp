// The network port: the list of network adapters with their IPv4 addresses,
// and the route probe that asks the system which local address it would use
// to reach the outside.
//
// Linux backend (getifaddrs and one UDP socket). How the adapter notions that
// the LAN address choice reasons about map onto Linux:
// - adapter name: the interface name (eth0, wlp2s0, docker0, br-1a2b, veth9f,
//   virbr0, tun0, tap0, wg0, zt…); Linux has no separate friendly name, and
//   the usual names of virtual interfaces are the ones the virtual-name test
//   looks for.
// - operational status up: IFF_UP and IFF_RUNNING both set.
// - interface type PPP or tunnel: IFF_POINTOPOINT set (ppp, tun, WireGuard,
//   GRE/SIT/IPIP), or a hardware type of PPP (ARPHRD_PPP), of an IP tunnel
//   (ARPHRD_TUNNEL, ARPHRD_TUNNEL6, ARPHRD_SIT, ARPHRD_IPGRE, ARPHRD_IP6GRE)
//   or of no link layer at all (ARPHRD_NONE: tun and WireGuard).
// - the loopback pseudo-interface: IFF_LOOPBACK (lo), treated as virtual.
// - preferred unicast addresses: every IPv4 address that getifaddrs lists for
//   the interface (alias labels such as "eth0:1" belong to eth0), in its order.
// Adapters are listed in the order getifaddrs first names them.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <mutex>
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
};

class LinuxNetworkInfo final : public NetworkInfo {
public:
    std::vector<NetworkAdapter> adapters() const override;
    std::optional<Ipv4Address> probe_local_ipv4() const override;
};

// A settable stand-in; safe to read from several threads while a test changes it.
class SimNetworkInfo final : public NetworkInfo {
public:
    void set_adapters(std::vector<NetworkAdapter> adapters);
    void set_probe(std::optional<Ipv4Address> probe);

    std::vector<NetworkAdapter> adapters() const override;
    std::optional<Ipv4Address> probe_local_ipv4() const override;

private:
    mutable std::mutex lock_;
    std::vector<NetworkAdapter> adapters_;
    std::optional<Ipv4Address> probe_;
};

}  // namespace vl
