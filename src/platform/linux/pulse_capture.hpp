// The capture port through libpulse: PulseAudio, or PipeWire's Pulse server,
// on the server's default sink.
//
// The loopback model these calls come from maps onto the sink as follows.
//
//   loopback model                          PulseAudio
//   default output device                   the server's default sink; its id is the sink's name
//   process loopback, every process but     one record stream per sink input of the default
//     this program and its children           sink (pa_stream_set_monitor_stream), except sink
//                                             inputs whose application.process.id is this
//                                             process or descends from it (same host only);
//                                             each in 48000 Hz, 2 channels, s16, mixed in
//                                             10 ms steps into one packet per step; sink
//                                             inputs are followed as they come, go and move
//                                             (subscription to sink-input events)
//   silent packets                          none: with nothing playing no stream delivers,
//                                             and no packet is made
//   packet discontinuity                    a hole or an overflow that the server reports
//                                             on one of the streams, or a stream that ran
//                                             more than 200 ms ahead of the mix
//   activation refused                      no connection, no default sink, or a server
//                                             too old for per-stream monitors
//   device loopback                         a record stream on the default sink's monitor
//                                             source, in the sink's own rate, channel count
//                                             and sample format (u8, s16, s32, float32 as
//                                             u8, i16, i32, f32 in native byte order;
//                                             s24 variants are reported as i24, which is
//                                             refused; a-law and mu-law are recorded as s16)
//   device buffer                           the stream's fragments, 10 ms asked for; the
//                                             buffer size asked for bounds the server-side
//                                             buffer
//   stream errors                           hole: buffer underrun or overrun (xrun);
//                                             overflow: xrun; stream failed: device not
//                                             available; connection lost: host not available
//   recording after the master volume       PulseAudio applies a sink's software volume
//                                             before its monitor (measured in the tests);
//                                             PipeWire's monitors are taken before the
//                                             volume, so no gain is undone there
//   output glitch monitor                   a peak-detecting record stream on the monitor
//                                             source, 100 packets a second; holes and
//                                             overflows are its discontinuities
//   "Pro Audio" thread class                nothing: the server's threads do the real-time work
#pragma once

#include <memory>
#include <string>

#include "platform/capture.hpp"

namespace vl {

class PulseCapture final : public CapturePort {
public:
    // An empty name means the server that libpulse finds by itself.
    explicit PulseCapture(std::string server = {}) : server_(std::move(server)) {}

    // The port when the server answers now; null (logged) when not.
    static std::unique_ptr<PulseCapture> connect_if_available(std::string server = {});

    std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_process_loopback() override;
    std::unique_ptr<OutputDevice> default_output_device() override;
    std::unique_ptr<OutputMonitor> open_output_monitor() override;

private:
    std::string server_;
};

// The process loopback of pulse_process_loopback.cpp.
std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_pulse_process_loopback(const std::string& server);

}  // namespace vl
