// The one rule by which every platform port picks its backend: the
// simulated one when VELMORA_SIM names the port (a comma-separated list of
// port names, or "all"), else the real one when the service is there, else
// the port's unavailable object, whose operations fail through the users'
// own failure path. No port is ever null.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vl {

// Whether VELMORA_SIM asks for the simulated backend of `port_name`.
bool simulation_requested(std::string_view port_name);
// The same decision for a given VELMORA_SIM value (pure, for tests).
bool simulation_requested(std::string_view sim_list, std::string_view port_name);

void log_simulated_port(std::string_view port_name);

// `make_real` returns null when the service is missing (it logs why);
// `Port::unavailable()` then stands in.
template <class Port, class MakeReal, class MakeSimulated>
std::unique_ptr<Port> select_port(std::string_view port_name, MakeReal&& make_real, MakeSimulated&& make_simulated) {
    if (simulation_requested(port_name)) {
        log_simulated_port(port_name);
        return make_simulated();
    }
    std::unique_ptr<Port> real = make_real();
    return real ? std::move(real) : Port::unavailable();
}

}  // namespace vl
