// The real backends of this platform, one maker per port, defined in the
// platform's own folder (linux/backends.cpp). Each returns null, after
// logging why, when the service it needs is not there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vl {

class AppMenuPort;
class AutostartPort;
class CapturePort;
class ClipboardPort;
class InputPort;
class MediaSessionPort;
class EndpointVolumePort;
class NetworkInfo;
class ProcessesPort;
class SoundPort;
class SystemInfoPort;

// The login entry that starts `program` with `launch_args`, listed under `app_name`.
std::unique_ptr<AutostartPort> real_autostart(const std::string& app_name, const std::filesystem::path& program,
                                              const std::vector<std::string>& launch_args);
std::unique_ptr<AppMenuPort> real_app_menu();
std::unique_ptr<CapturePort> real_capture();
std::unique_ptr<ClipboardPort> real_clipboard();
std::unique_ptr<InputPort> real_input();
std::unique_ptr<EndpointVolumePort> real_volume();
std::unique_ptr<MediaSessionPort> real_media();
std::unique_ptr<NetworkInfo> real_network();
std::unique_ptr<ProcessesPort> real_processes();
std::unique_ptr<SoundPort> real_sound();
std::unique_ptr<SystemInfoPort> real_sysinfo();

}  // namespace vl
