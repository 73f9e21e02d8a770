// Which desktop-shell services the web UI may call (the table's type is the
// shell's: platform/shell/shell_config.hpp).
#pragma once

#include "platform/shell/shell_config.hpp"

namespace vl {

// The grants of the main window.
PermissionTable main_window_permissions();

}  // namespace vl
