// The choice of the one IPv4 address that a phone on the same network is
// most likely to reach: the system's own route choice when it goes through a
// real adapter, else the best-scoring address of a real, private network.
// The choice itself is pure; the adapter list and the probe come from the
// network port (platform/network.hpp, which says how Linux interfaces map
// onto adapters).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network.hpp"

namespace vl {

// One IPv4 address of an adapter that is up.
struct LanCandidate {
    std::string adapter_name;
    Ipv4Address address;
    bool point_to_point = false;
    bool loopback = false;
};

// 0.0.0.0, 255.255.255.255, multicast, link-local and loopback addresses.
bool is_unusable_ipv4(const Ipv4Address& address);

// Names of virtual switches, container bridges, tunnels and VPNs.
bool is_virtual_adapter_name(std::string_view name);

// 0 for an unusable address; else 3 (192.168/16), 2 (10/8, 172.16/12) or 1,
// plus 10 for an adapter that is neither point-to-point nor virtual.
int lan_address_score(const LanCandidate& candidate);

// The IPv4 addresses of the adapters that are up and running, in their order.
std::vector<LanCandidate> lan_candidates(const std::vector<NetworkAdapter>& adapters);

// The probe's address when it is usable and its adapter is real (or nothing
// is known about adapters); else the highest score above 0, the later one
// among equals; else none.
std::optional<Ipv4Address> choose_lan_ipv4(const std::vector<LanCandidate>& candidates,
                                           const std::optional<Ipv4Address>& probe);

// One enumeration and one probe; never fails. Safe from any thread.
std::optional<Ipv4Address> preferred_lan_ipv4(const NetworkInfo& network);

// The address the LAN watcher saw last (LAST_LAN_IP); none at start. Those
// that show the address read it here instead of probing the network again.
// Safe from any thread.
class LastLanIp {
public:
    // Stores `now` and tells whether it differs from the stored value.
    bool replace(const std::optional<Ipv4Address>& now);
    std::optional<Ipv4Address> get() const;

private:
    mutable std::mutex lock_;
    std::optional<Ipv4Address> last_;
};

}  // namespace vl
