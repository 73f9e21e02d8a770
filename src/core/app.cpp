#include "core/app.hpp"

#include "platform/shell/shell.hpp"

namespace vl {

ConfigDir App::config_dir() const { return shell.config_dir(); }

}  // namespace vl
