#include "platform/sim/sim_network.hpp"

namespace vl {

void SimNetworkInfo::set_adapters(std::vector<NetworkAdapter> adapters) {
    std::lock_guard hold(lock_);
    adapters_ = std::move(adapters);
}

void SimNetworkInfo::set_probe(std::optional<Ipv4Address> probe) {
    std::lock_guard hold(lock_);
    probe_ = probe;
}

std::vector<NetworkAdapter> SimNetworkInfo::adapters() const {
    std::lock_guard hold(lock_);
    return adapters_;
}

std::optional<Ipv4Address> SimNetworkInfo::probe_local_ipv4() const {
    std::lock_guard hold(lock_);
    return probe_;
}

}  // namespace vl
