// The fallback capture: everything the default output device plays, this
// program's own sounds included, at the device's mix rate with at most two
// channels. The device layer's stream thread converts each buffer, ramps the
// gain that undoes the master volume and normalises it into a chunk.
#pragma once

#include <cstdint>
#include <span>

#include "audio/capture_state.hpp"
#include "audio/level_normalizer.hpp"

namespace vl {

// Owned by the device stream, one per capture.
struct LoopbackCallbackState {
    CaptureState* state = nullptr;
    ChunkSender chunks;
    SampleFormat format = SampleFormat::i16;
    std::uint16_t device_channels = 0;
    std::uint16_t kept = 0;
    LevelNormalizer normalizer;
    float last_gain = 1.0f;
};

// One captured buffer of the device's format, turned into a chunk and sent.
void on_loopback_data(LoopbackCallbackState& callback, std::span<const std::uint8_t> buffer);
// Logs the error (rate-limited) and stops the capture unless it is a refused
// real-time request or a buffer underrun or overrun.
void on_loopback_error(CaptureState& state, const StopSender& stop, const StreamError& error);
bool stream_error_stops_capture(StreamErrorKind kind);

// LOOPBACK_GAIN from the endpoint's volume when one is held (also refreshing
// the volume cells); kept at 1 when the device records before the master volume.
void refresh_loopback_gain(CaptureState& state, const EndpointVolumeInfo& endpoint, bool records_after_master_volume);

// Runs device loopback on the capture thread after process loopback was
// refused: reports on `args.ready`, then waits for the stop signal.
void run_device_loopback(CaptureState& state, CaptureThreadArgs& args, bool com_ok);

}  // namespace vl
