// The platform ports of the program, chosen together at start-up by
// select_ports (one line per port, each through select_port). A port is
// never null: a default Ports holds every port's unavailable object, which
// tests replace with the backends they need.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app_menu.hpp"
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
    std::unique_ptr<AutostartPort> autostart = AutostartPort::unavailable();
    std::unique_ptr<NetworkInfo> network = NetworkInfo::unavailable();
    std::unique_ptr<InputPort> input = InputPort::unavailable();
    std::unique_ptr<EndpointVolumePort> volume = EndpointVolumePort::unavailable();
    std::unique_ptr<ProcessesPort> processes = ProcessesPort::unavailable();
    std::unique_ptr<ClipboardPort> clipboard = ClipboardPort::unavailable();
    std::unique_ptr<CapturePort> capture = CapturePort::unavailable();
    // Shared with the threads of the sounds that are playing.
    std::shared_ptr<SoundPort> sound = SoundPort::unavailable();
    std::unique_ptr<SystemInfoPort> sysinfo = SystemInfoPort::unavailable();
    std::unique_ptr<MediaSessionPort> media = MediaSessionPort::unavailable();
    std::unique_ptr<AppMenuPort> app_menu = AppMenuPort::unavailable();
};

// What the ports need to know of the program.
struct PortSetup {
    std::string app_name;                  // the login entry's name
    std::filesystem::path program;         // the program file the login entry starts
    std::vector<std::string> launch_args;  // its arguments at login
};

Ports select_ports(const PortSetup& setup);

// One port's choice, where a test or a subsystem needs it alone.
std::unique_ptr<CapturePort> select_capture_port();
std::unique_ptr<ClipboardPort> select_clipboard_port();

}  // namespace vl
