// The simulated network: adapters and probe answer set by the test.
#pragma once

#include <mutex>

#include "platform/network.hpp"

namespace vl {

// Safe to read from several threads while a test changes it.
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
