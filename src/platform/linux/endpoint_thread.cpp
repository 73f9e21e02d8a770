#include "platform/endpoint_thread.hpp"

namespace vl {

// libpulse needs no per-thread set-up.
bool com_init_mta() { return true; }

void com_uninit() {}

}  // namespace vl
