#include "core/lan_address.hpp"

#include <algorithm>
#include <array>

#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::array<std::string_view, 12> kVirtualNamePrefixes = {
    "bridge", "vmnet", "vboxnet", "docker", "br-", "veth", "virbr", "utun", "tun", "tap", "wg", "zt",
};
constexpr std::array<std::string_view, 7> kVirtualNameParts = {
    "vethernet", "virtual", "vmware", "hyper-v", "tailscale", "wsl", "loopback",
};

bool is_real_adapter(const LanCandidate& candidate) {
    return !candidate.point_to_point && !candidate.loopback && !is_virtual_adapter_name(candidate.adapter_name);
}

bool in_block(const Ipv4Address& address, std::uint8_t first, std::uint8_t second_min, std::uint8_t second_max) {
    return address.octets[0] == first && address.octets[1] >= second_min && address.octets[1] <= second_max;
}

int private_network_base(const Ipv4Address& address) {
    if (in_block(address, 192, 168, 168)) return 3;
    if (address.octets[0] == 10 || in_block(address, 172, 16, 31)) return 2;
    return 1;
}

bool is_point_to_point(const NetworkAdapter& adapter) {
    return adapter.point_to_point || adapter.link == LinkType::ppp || adapter.link == LinkType::tunnel;
}

// The probe decides when it found a real adapter's address, or when there is
// no adapter list to check it against.
bool probe_wins(const std::vector<LanCandidate>& candidates, const Ipv4Address& probe) {
    if (is_unusable_ipv4(probe)) return false;
    if (candidates.empty()) return true;
    auto same = std::find_if(candidates.begin(), candidates.end(),
                             [&](const LanCandidate& c) { return c.address == probe; });
    return same != candidates.end() && is_real_adapter(*same);
}

std::optional<Ipv4Address> best_scoring(const std::vector<LanCandidate>& candidates) {
    std::optional<Ipv4Address> best;
    int best_score = 0;
    for (const auto& candidate : candidates) {
        int score = lan_address_score(candidate);
        if (score > 0 && score >= best_score) {
            best_score = score;
            best = candidate.address;
        }
    }
    return best;
}

}  // namespace

bool is_unusable_ipv4(const Ipv4Address& address) {
    const auto& o = address.octets;
    bool unspecified = o == std::array<std::uint8_t, 4>{0, 0, 0, 0};
    bool broadcast = o == std::array<std::uint8_t, 4>{255, 255, 255, 255};
    bool multicast = o[0] >= 224 && o[0] <= 239;
    bool link_local = o[0] == 169 && o[1] == 254;
    bool loopback = o[0] == 127;
    return unspecified || broadcast || multicast || link_local || loopback;
}

bool is_virtual_adapter_name(std::string_view name) {
    std::string lower = to_lower(name);
    std::string_view text = lower;
    return std::ranges::any_of(kVirtualNamePrefixes, [&](std::string_view p) { return text.starts_with(p); }) ||
           std::ranges::any_of(kVirtualNameParts, [&](std::string_view p) { return text.find(p) != text.npos; });
}

int lan_address_score(const LanCandidate& candidate) {
    if (is_unusable_ipv4(candidate.address)) return 0;
    return private_network_base(candidate.address) + (is_real_adapter(candidate) ? 10 : 0);
}

std::vector<LanCandidate> lan_candidates(const std::vector<NetworkAdapter>& adapters) {
    std::vector<LanCandidate> candidates;
    for (const auto& adapter : adapters) {
        if (!adapter.up || !adapter.running) continue;
        for (const auto& address : adapter.ipv4) {
            candidates.push_back({adapter.name, address, is_point_to_point(adapter), adapter.loopback});
        }
    }
    return candidates;
}

std::optional<Ipv4Address> choose_lan_ipv4(const std::vector<LanCandidate>& candidates,
                                           const std::optional<Ipv4Address>& probe) {
    if (probe && probe_wins(candidates, *probe)) return probe;
    return best_scoring(candidates);
}

std::optional<Ipv4Address> preferred_lan_ipv4(const NetworkInfo& network) {
    auto candidates = lan_candidates(network.adapters());
    return choose_lan_ipv4(candidates, network.probe_local_ipv4());
}

bool LastLanIp::replace(const std::optional<Ipv4Address>& now) {
    std::lock_guard guard(lock_);
    bool changed = last_ != now;
    last_ = now;
    return changed;
}

std::optional<Ipv4Address> LastLanIp::get() const {
    std::lock_guard guard(lock_);
    return last_;
}

}  // namespace vl
