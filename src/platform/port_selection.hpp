// The one place where each platform port picks its backend: the real one
// when the service is there, nothing (the port is unavailable and its users
// fail through their own failure path) when it is not, and the simulated
// one only when VELMORA_SIM names the port (a comma-separated list of port
// names, or "all").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "util/log.hpp"

namespace vl {

// Whether VELMORA_SIM asks for the simulated backend of `port_name`.
bool simulation_requested(std::string_view port_name);
// The same decision for a given VELMORA_SIM value (pure, for tests).
bool simulation_requested(std::string_view sim_list, std::string_view port_name);

void log_simulated_port(std::string_view port_name);

template <class Port>
std::unique_ptr<Port> select_port(std::string_view port_name,
                                  const std::function<std::unique_ptr<Port>()>& make_real,
                                  const std::function<std::unique_ptr<Port>()>& make_simulated) {
    if (simulation_requested(port_name)) {
        log_simulated_port(port_name);
        return make_simulated();
    }
    return make_real();  // nullptr: unavailable
}

}  // namespace vl
