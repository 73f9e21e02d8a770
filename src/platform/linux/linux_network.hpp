// The network port on Linux (getifaddrs and one UDP socket). How the adapter notions that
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

#include "platform/network.hpp"

namespace vl {

class LinuxNetworkInfo final : public NetworkInfo {
public:
    std::vector<NetworkAdapter> adapters() const override;
    std::optional<Ipv4Address> probe_local_ipv4() const override;
};

}  // namespace vl
