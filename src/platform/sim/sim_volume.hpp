// The simulated endpoint volume: one output device whose values are set by
// VELMORA_SIM_VOLUME ("volume=0.5;muted=0;db=-6.02;hw=0;fail="). "fail" lists
// what is refused, comma-separated: "read" (level, scalar and mute) and/or
// "set". A set changes the scalar (or the mute state) that later reads
// return; the level in decibels stays as given.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volume.hpp"

namespace vl {

struct SimVolumeOptions {
    float volume = 0.5f;
    bool muted = false;
    float db = -6.02f;
    bool hardware = false;
    bool fail_read = false;
    bool fail_set = false;
};

class SimVolume final : public EndpointVolumePort {
public:
    using Options = SimVolumeOptions;

    static constexpr std::string_view kDeviceId = "sim-output";

    static std::expected<Options, std::string> options_from_knobs(std::string_view knobs);
    // Options from VELMORA_SIM_VOLUME; malformed knobs are logged and the
    // defaults used.
    static std::unique_ptr<SimVolume> from_environment();

    explicit SimVolume(Options options = {}) : options_(options) {}

    std::expected<std::unique_ptr<EndpointVolume>, std::string> default_endpoint_volume() override;
    std::optional<std::string> default_render_device_id() override { return std::string(kDeviceId); }

    // Every level set so far, in order.
    std::vector<float> levels_set() const;

    // Used by the endpoints.
    Options current() const;
    std::expected<void, std::string> set_level(float level);
    std::expected<void, std::string> set_muted(bool muted);

private:
    mutable std::mutex mutex_;
    Options options_;
    std::vector<float> levels_set_;
};

}  // namespace vl
