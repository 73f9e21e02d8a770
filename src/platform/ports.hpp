// The platform ports of the program, each chosen once at start-up
// (port_selection.hpp). A null port is unavailable on this machine.
#pragma once

#include <memory>

#include "platform/autostart.hpp"

namespace vl {

struct Ports {
    std::unique_ptr<AutostartPort> autostart;
};

}  // namespace vl
