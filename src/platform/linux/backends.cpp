#include "platform/backends.hpp"

#include <cstdlib>

#include "platform/capture.hpp"
#include "platform/dirs.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "platform/linux/linux_network.hpp"
#include "platform/linux/mpris_media.hpp"
#include "platform/linux/pulse_capture.hpp"
#include "platform/linux/gst_sound.hpp"
#include "platform/linux/posix_processes.hpp"
#include "platform/linux/proc_sysinfo.hpp"
#include "platform/linux/pulse_volume.hpp"
#include "platform/linux/x11_input.hpp"
#include "platform/linux/xdg_app_menu.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "platform/sim/memory_clipboard.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

bool has_environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<AutostartPort> real_autostart(const std::string& app_name, const std::filesystem::path& program,
                                              const std::vector<std::string>& launch_args) {
    auto home = config_home();
    if (!home) {
        log_line("warn", "app", "start at login is unavailable: " + home.error());
        return nullptr;
    }
    return std::make_unique<XdgAutostart>(*home / "autostart", app_name, program, launch_args);
}

// The desktop entries of the XDG application folders.
std::unique_ptr<AppMenuPort> real_app_menu() { return std::make_unique<XdgAppMenu>(); }

// libpulse: monitor streams of the sink inputs, or the default sink's monitor.
// Each use connects anew, so a sound server that starts later is used then.
std::unique_ptr<CapturePort> real_capture() { return PulseCapture::connect(); }

// XTest on the display of $DISPLAY.
std::unique_ptr<InputPort> real_input() { return X11Input::connect_if_available(); }

// PulseAudio, or PipeWire's Pulse server.
std::unique_ptr<EndpointVolumePort> real_volume() { return PulseVolume::connect(); }

// X11 selections on the display of $DISPLAY; without any display the
// in-memory clipboard is the real clipboard of a headless companion.
std::unique_ptr<ClipboardPort> real_clipboard() {
    if (has_environment("DISPLAY")) {
        auto x11 = connect_x11_clipboard();
        if (x11) return std::move(*x11);
        log_line("warn", "clip", "no clipboard: " + x11.error());
        return nullptr;
    }
    if (has_environment("WAYLAND_DISPLAY")) {
        log_line("warn", "clip", "no clipboard: a Wayland session without X11 (XWayland) is not supported");
        return nullptr;
    }
    return std::make_unique<MemoryClipboard>();
}

std::unique_ptr<NetworkInfo> real_network() { return std::make_unique<LinuxNetworkInfo>(); }

std::unique_ptr<ProcessesPort> real_processes() { return std::make_unique<PosixProcesses>(); }

// GStreamer's playbin to the default audio sink.
std::unique_ptr<SoundPort> real_sound() {
    auto sound = GstSound::create_if_available();
    if (!sound) log_line("warn", "sound", "sounds are unavailable: GStreamer has no playbin");
    return sound;
}

// MPRIS players on the session bus, also one that appears later.
std::unique_ptr<MediaSessionPort> real_media() { return MprisMedia::connect(); }

// /proc/stat and /proc/meminfo.
std::unique_ptr<SystemInfoPort> real_sysinfo() { return std::make_unique<ProcSystemInfo>(); }

}  // namespace vl
