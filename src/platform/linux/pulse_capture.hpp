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
//                                             process or descends from it (same host only),
//                                             and those that carry the mark of a program we
//                                             started (child_mark.hpp, which outlives the
//                                             parent link); each in 48000 Hz, 2 channels,
//                                             s16, into a buffer of its own, mixed in 10 ms
//                                             steps lined up in time (pcm_mixer.hpp): a step
//                                             waits up to 200 ms for a late stream; sink
//                                             inputs are followed as they come, go and move,
//                                             and the default sink as it changes
//                                             (subscription to sink-input and server events)
//   silent packets                          none: with nothing playing no stream delivers,
//                                             and no packet is made
//   packet discontinuity                    a hole or an overflow that the server reports
//                                             on one of the streams, a stream padded after
//                                             the wait, or one that ran more than 500 ms
//                                             ahead of the mix
//   activation refused                      no connection, no default sink, or a server
//                                             too old for per-stream monitors; each capture
//                                             start connects anew, so a server that starts
//                                             later is used by the next session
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
#include "platform/service_attachment.hpp"

namespace vl {

class PulseLoop;

class PulseCapture final : public CapturePort {
public:
    // An empty name means the server that libpulse finds by itself.
    explicit PulseCapture(std::string server = {})
        : server_(std::move(server)),
          attachment_("audio", "capture is unavailable", "capture: the sound server is there now") {}

    // The port, having tried the server once (a failure is logged). Each use
    // connects anew, so a server that starts later is used when it is there.
    static std::unique_ptr<PulseCapture> connect(std::string server = {});

    std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_process_loopback() override;
    std::unique_ptr<OutputDevice> default_output_device() override;
    std::unique_ptr<OutputMonitor> open_output_monitor() override;

private:
    // A connection for one use, its outcome noted.
    std::expected<std::unique_ptr<PulseLoop>, std::string> connect_loop();

    std::string server_;
    ServiceAttachment attachment_;
};

// The process loopback of pulse_process_loopback.cpp, on a connection of its own.
std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_pulse_process_loopback(std::unique_ptr<PulseLoop> loop);

}  // namespace vl
