#include "platform/ports.hpp"

#include "platform/backends.hpp"
#include "platform/port_selection.hpp"
#include "platform/sim/memory_clipboard.hpp"
#include "platform/sim/sim_autostart.hpp"
#include "platform/sim/sim_capture.hpp"
#include "platform/sim/sim_input.hpp"
#include "platform/sim/sim_media.hpp"
#include "platform/sim/sim_processes.hpp"
#include "platform/sim/sim_sound.hpp"
#include "platform/sim/sim_sysinfo.hpp"
#include "platform/sim/sim_volume.hpp"

namespace vl {

std::unique_ptr<CapturePort> select_capture_port() {
    return select_port<CapturePort>("capture", real_capture, SimCapture::from_environment);
}

std::unique_ptr<ClipboardPort> select_clipboard_port() {
    return select_port<ClipboardPort>("clipboard", real_clipboard, [] { return std::make_unique<MemoryClipboard>(); });
}

Ports select_ports(const PortSetup& setup) {
    Ports ports;
    ports.autostart = select_port<AutostartPort>(
        "autostart", [&] { return real_autostart(setup.app_name, setup.program, setup.launch_args); },
        [&] { return SimAutostart::for_program(setup.program, setup.launch_args); });
    ports.input = select_port<InputPort>("input", real_input, SimInput::from_environment);
    ports.volume = select_port<EndpointVolumePort>("volume", real_volume, SimVolume::from_environment);
    ports.processes = select_port<ProcessesPort>("processes", real_processes, SimProcesses::from_environment);
    ports.clipboard = select_clipboard_port();
    ports.capture = select_capture_port();
    ports.sound = select_port<SoundPort>("sound", real_sound, SimSound::from_environment);
    ports.sysinfo = select_port<SystemInfoPort>("sysinfo", real_sysinfo, SimSystemInfo::from_environment);
    ports.media = select_port<MediaSessionPort>("media", real_media, SimMedia::from_environment);
    // The network and the app menu have no simulated backend at run time;
    // tests set one directly, or point the real app menu at fixture folders.
    ports.network = real_network();
    if (!ports.network) ports.network = NetworkInfo::unavailable();
    ports.app_menu = real_app_menu();
    if (!ports.app_menu) ports.app_menu = AppMenuPort::unavailable();
    return ports;
}

}  // namespace vl
