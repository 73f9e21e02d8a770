// The framework services that the start-up registers for the dashboard:
// autostart, updater and process control.
#pragma once

#include "platform/shell/ipc.hpp"

namespace vl {

class AutostartPort;
class ProcessesPort;
class Runtime;
class Shell;
class Updater;

IpcHandler autostart_service(AutostartPort& autostart, Runtime& runtime);
// The updater's operations: check, download, install, downloadAndInstall
// (progress on the "vl://updater-progress" event), latestVersion (the plain
// version manifest) and openDownloadPage (the built-in page, in the browser).
IpcHandler updater_service(Updater& updater, Shell& shell, Runtime& runtime, ProcessesPort& processes);
IpcHandler process_service(Shell& shell, Runtime& runtime);

}  // namespace vl
