#include "platform/port_selection.hpp"

#include <cstdlib>

#include "util/log.hpp"
#include "util/unicode.hpp"

namespace vl {

bool simulation_requested(std::string_view sim_list, std::string_view port_name) {
    while (!sim_list.empty()) {
        auto comma = sim_list.find(',');
        std::string_view item = trim(sim_list.substr(0, comma));
        if (item == "all" || item == port_name) return true;
        if (comma == std::string_view::npos) break;
        sim_list.remove_prefix(comma + 1);
    }
    return false;
}

bool simulation_requested(std::string_view port_name) {
    const char* list = std::getenv("VELMORA_SIM");
    return list != nullptr && simulation_requested(std::string_view(list), port_name);
}

void log_simulated_port(std::string_view port_name) {
    log_line("info", "app", "simulated " + std::string(port_name) + " backend in use");
}

}  // namespace vl
