#include "core/app.hpp"

#include "platform/shell/shell.hpp"

namespace vl {

ConfigDir App::shell_config_dir(const Shell& shell) { return shell.config_dir(); }

}  // namespace vl
