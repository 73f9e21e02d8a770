// The capture port: what the sound system offers for recording the PC's
// sound. Two ways in:
//  - process loopback: the mix of every process but this program and its
//    children, as packets of 48000 Hz, 2-channel signed 16-bit frames, read
//    by the capture thread between waits;
//  - device loopback: the whole mix of the default output device, in the
//    device's own rate, channel count and sample format, delivered by a
//    stream thread of the sound layer to a data callback.
// A passive output monitor counts the discontinuities the server reports on
// the default output. Backends: sim/sim_capture (synthetic signal, scripted
// faults) and linux/pulse_capture (libpulse). No backend at all (null port):
// no sound server, so there is no default output device.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vl {

// The sample formats a device can report, by the names used in error texts.
enum class SampleFormat { i8, i16, i24, i32, i64, u8, u16, u24, u32, u64, f32, f64 };
std::string_view sample_format_name(SampleFormat format);
std::optional<SampleFormat> sample_format_from_name(std::string_view name);
// Bytes of one sample.
std::size_t sample_format_bytes(SampleFormat format);

// Stream errors of the device layer, by what went wrong.
enum class StreamErrorKind {
    device_busy,
    rerouted,
    device_not_available,
    host_not_available,
    invalid_argument,
    permission_denied,
    realtime_refused,
    resource_limit,
    config_invalidated,
    config_unsupported,
    unsupported,
    xrun,  // buffer underrun or overrun
    backend,
    other,
};
std::optional<StreamErrorKind> stream_error_kind_from_name(std::string_view name);

struct StreamError {
    StreamErrorKind kind = StreamErrorKind::other;
    std::string text;
};

// One packet of process loopback: whole frames of 48000 Hz stereo s16le.
struct LoopbackPacket {
    std::span<const std::uint8_t> data;
    std::uint32_t frames = 0;
    bool silent = false;         // the packet holds silence only and carries no data
    bool discontinuity = false;  // sound was lost just before this packet
};

class ProcessLoopback {
public:
    static constexpr std::uint32_t kSampleRate = 48000;
    static constexpr std::uint16_t kChannels = 2;

    virtual ~ProcessLoopback() = default;
    // Waits at most `timeout` for a packet to be ready (a timeout is normal).
    virtual void wait_for_packet(std::chrono::milliseconds timeout) = 0;
    // Hands every packet that is ready now to `on_packet`, in order; the
    // packet's data is valid only during the call. The failure's text ends
    // the capture.
    virtual std::expected<void, std::string> drain(const std::function<void(const LoopbackPacket&)>& on_packet) = 0;
};

struct DeviceFormat {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    SampleFormat format = SampleFormat::i16;
};

struct DeviceStreamConfig {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint32_t buffer_frames = 0;
};

struct DeviceStreamCallbacks {
    // Interleaved samples of the device's format; called on the stream thread.
    std::function<void(std::span<const std::uint8_t>)> data;
    std::function<void(const StreamError&)> error;
};

// A running input stream; dropping it stops it (no callback runs afterwards).
class DeviceStream {
public:
    virtual ~DeviceStream() = default;
    virtual std::expected<void, std::string> play() = 0;
};

class OutputDevice {
public:
    virtual ~OutputDevice() = default;
    // The device's mix format.
    virtual std::expected<DeviceFormat, std::string> default_output_config() = 0;
    // A stream recording what the device plays, in its own sample format.
    virtual std::expected<std::unique_ptr<DeviceStream>, std::string> build_input_stream(
        const DeviceStreamConfig& config, DeviceStreamCallbacks callbacks) = 0;
    // Whether what the stream records has the master volume applied to it
    // (then the volume's attenuation can be undone).
    virtual bool records_after_master_volume() const = 0;
};

// Counts the discontinuities on the default output.
class OutputMonitor {
public:
    virtual ~OutputMonitor() = default;
    // The device it watches.
    virtual const std::string& device_id() const = 0;
    // The sound system that plays to it, as its glitch warning names it.
    virtual std::string_view component() const = 0;
    // Calls `on_packet` with each packet's discontinuity flag, for every packet
    // ready now. A failure closes the monitor.
    virtual std::expected<void, std::string> drain(const std::function<void(bool discontinuity)>& on_packet) = 0;
};

class CapturePort {
public:
    virtual ~CapturePort() = default;
    // The reason when process loopback cannot be set up.
    virtual std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_process_loopback() = 0;
    // Null when there is no default output device.
    virtual std::unique_ptr<OutputDevice> default_output_device() = 0;
    // Null when no monitor can be opened on the default output.
    virtual std::unique_ptr<OutputMonitor> open_output_monitor() = 0;

    // No sound server: no loopback, no default output device, no monitor.
    static std::unique_ptr<CapturePort> unavailable();
};

// The start-up choice (ports.hpp, select_capture_port): simulated when
// VELMORA_SIM names "capture" (knobs from VELMORA_SIM_CAPTURE), else the
// sound server's, which connects on each use, so a server that starts later
// is used then (without one it answers as the unavailable port does).

}  // namespace vl
