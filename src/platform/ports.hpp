// The platform ports of the program, each chosen once at start-up
// (port_selection.hpp). A null port is unavailable on this machine.
#pragma once

namespace vl {

struct Ports {
};

}  // namespace vl
