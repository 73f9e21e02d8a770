// The endpoint-volume port: the master volume of the default output device.
//
// An endpoint is opened per use and dropped afterwards, so a change of the
// default device is seen by the next use. Its reads and writes block (they
// talk to the sound server): callers run them on the blocking pool.
// Backends: sim/sim_volume (settable values, scripted failures) and
// linux/pulse_volume (PulseAudio, or PipeWire's Pulse server).
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace vl {

// One output device's volume control.
class EndpointVolume {
public:
    virtual ~EndpointVolume() = default;

    // The level in decibels (0 is full volume, attenuations are negative).
    virtual std::expected<float, std::string> master_level_db() = 0;
    // The level as a scalar from 0 (silent) to 1 (full).
    virtual std::expected<float, std::string> master_level_scalar() = 0;
    virtual std::expected<bool, std::string> mute() = 0;
    virtual std::expected<void, std::string> set_master_level_scalar(float level) = 0;
    virtual std::expected<void, std::string> set_mute(bool muted) = 0;
    // Whether the device applies its volume in hardware.
    virtual std::expected<bool, std::string> hardware_volume() = 0;
};

class EndpointVolumePort {
public:
    virtual ~EndpointVolumePort() = default;

    // The default output device's volume control; the reason when there is none.
    virtual std::expected<std::unique_ptr<EndpointVolume>, std::string> default_endpoint_volume() = 0;
    // The id of the default output device.
    virtual std::optional<std::string> default_render_device_id() = 0;

    // No sound server: there is never a default output device.
    static std::unique_ptr<EndpointVolumePort> unavailable();
};

// The last master volume and mute state read from the device. PC_VOLUME
// holds the bits of a 32-bit float from 0 to 1, or kUnset (all bits set)
// while no volume is known; PC_MUTED is not cleared with it.
struct EndpointVolumeCells {
    static constexpr std::uint32_t kUnset = 0xFFFFFFFFu;

    std::atomic<std::uint32_t> PC_VOLUME{kUnset};
    std::atomic<bool> PC_MUTED{false};

    void store(float volume, bool muted);
    void clear_volume() { PC_VOLUME.store(kUnset); }
    std::optional<float> volume() const;
};

// Hardware flag of default_endpoint_volume_info: 0 or 1, or 2 when there is no endpoint.
inline constexpr int kNoEndpoint = 2;

struct EndpointVolumeInfo {
    std::unique_ptr<EndpointVolume> endpoint;  // null: no default output device
    int hardware_flag = kNoEndpoint;
};

// The default output device's control; null when there is none.
std::unique_ptr<EndpointVolume> default_endpoint_volume(EndpointVolumePort& port);
// The endpoint with its hardware flag; a hardware query that fails counts as 0.
EndpointVolumeInfo default_endpoint_volume_info(EndpointVolumePort& port);

// The attenuation the volume control applied, undone (at most +60 dB); 1 when
// the level is 0 or less or the device applies the volume in hardware. Pure.
float endpoint_gain(float scalar, float level_db, int hardware_flag);

// Reads level, scalar and mute; when all three succeed stores the scalar
// (clamped to 0..1) and the mute state in the cells and returns the gain,
// otherwise stores nothing and returns 1.
float read_endpoint_volume(EndpointVolume& endpoint, int hardware_flag, EndpointVolumeCells& cells);

}  // namespace vl
