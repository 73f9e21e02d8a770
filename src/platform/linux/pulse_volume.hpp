// The endpoint volume through libpulse: PulseAudio, or PipeWire's Pulse
// server, on the server's default sink.
//
// The endpoint model these calls come from maps onto the sink as follows.
//
//   endpoint model                          PulseAudio
//   default render device (console role)   the server's default sink
//   device id                               the default sink's name
//   master volume scalar 0..1               the sink's loudest channel over the nominal
//                                             volume (PA_VOLUME_NORM): the percentage
//                                             that pactl shows, divided by 100; above
//                                             100 % it reads above 1
//   set master volume scalar                the sink's channels scaled so that the loudest
//                                             is at scalar * PA_VOLUME_NORM (balance kept)
//   master volume level in dB               pa_sw_volume_to_dB of the loudest channel
//   mute                                    the sink's mute flag
//   hardware volume support                 PA_SINK_HW_VOLUME_CTRL
//   failure HRESULT text                    pa_strerror of the context's error
//
// Every endpoint opens its own connection (a blocking main loop of its own)
// and closes it when dropped; no call waits longer than a few seconds for
// the server. So a server that starts after the companion, or comes back, is
// used from the next call on; without one the port answers as if there were
// no output device.
#pragma once

#include <memory>

#include "platform/service_attachment.hpp"
#include "platform/volume.hpp"

namespace vl {

class PulseVolume final : public EndpointVolumePort {
public:
    // An empty name means the server that libpulse finds by itself
    // ($PULSE_SERVER, $PULSE_RUNTIME_PATH, $XDG_RUNTIME_DIR/pulse).
    explicit PulseVolume(std::string server = {})
        : server_(std::move(server)),
          attachment_("volume", "master volume is unavailable", "master volume: the sound server is there now") {}

    // The port, having tried the server once (a failure is logged).
    static std::unique_ptr<PulseVolume> connect(std::string server = {});

    std::expected<std::unique_ptr<EndpointVolume>, std::string> default_endpoint_volume() override;
    std::optional<std::string> default_render_device_id() override;

private:
    std::string server_;
    ServiceAttachment attachment_;
};

}  // namespace vl
