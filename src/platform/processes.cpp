#include "platform/processes.hpp"

#include "platform/linux/posix_processes.hpp"
#include "platform/port_selection.hpp"
#include "platform/sim/sim_processes.hpp"

namespace vl {

std::unique_ptr<ProcessesPort> select_processes_port() {
    return select_port<ProcessesPort>(
        "processes", [] { return std::make_unique<PosixProcesses>(); },
        [] { return SimProcesses::from_environment(); });
}

}  // namespace vl
