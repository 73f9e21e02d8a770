// The framework services that the start-up registers for the dashboard:
// autostart, updater and process control.
#pragma once

#include "platform/shell/ipc.hpp"

namespace vl {

class AutostartPort;
class Runtime;
class Shell;

IpcHandler autostart_service(AutostartPort& autostart, Runtime& runtime);
IpcHandler updater_service();
IpcHandler process_service(Shell& shell, Runtime& runtime);

}  // namespace vl
