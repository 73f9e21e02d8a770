// The platform ports of the program, each chosen once at start-up
// (port_selection.hpp). A null port is unavailable on this machine.
#pragma once

#include <memory>

#include "platform/autostart.hpp"
#include "platform/capture.hpp"
#include "platform/clipboard.hpp"
#include "platform/input.hpp"
#include "platform/media.hpp"
#include "platform/network.hpp"
#include "platform/processes.hpp"
#include "platform/sound.hpp"
#include "platform/sysinfo.hpp"
#include "platform/volume.hpp"

namespace vl {

struct Ports {
    std::unique_ptr<AutostartPort> autostart;
    std::unique_ptr<NetworkInfo> network;
    std::unique_ptr<InputPort> input;
    std::unique_ptr<EndpointVolumePort> volume;
    std::unique_ptr<ProcessesPort> processes;
    // Never null: an unavailable clipboard fails every opening.
    std::unique_ptr<ClipboardPort> clipboard;
    // Null: no sound server, nothing can be captured.
    std::unique_ptr<CapturePort> capture;
    // Shared with the threads of the sounds that are playing.
    std::shared_ptr<SoundPort> sound;
    std::unique_ptr<SystemInfoPort> sysinfo;
    // Never null: without a session bus no session is ever current.
    std::unique_ptr<MediaSessionPort> media = MediaSessionPort::unavailable();
    // The last master volume read from the default output device.
    EndpointVolumeCells volume_cells;
};

inline SystemInfoPort& system_info_port(Ports& ports) {
    return ports.sysinfo ? *ports.sysinfo : unavailable_system_info();
}

}  // namespace vl
