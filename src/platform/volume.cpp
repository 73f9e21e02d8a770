#include "platform/volume.hpp"

#include <algorithm>
#include <bit>
#include <cmath>


namespace vl {

void EndpointVolumeCells::store(float volume, bool muted) {
    PC_VOLUME.store(std::bit_cast<std::uint32_t>(volume));
    PC_MUTED.store(muted);
}

std::optional<float> EndpointVolumeCells::volume() const {
    std::uint32_t bits = PC_VOLUME.load();
    if (bits == kUnset) return std::nullopt;
    return std::bit_cast<float>(bits);
}

std::unique_ptr<EndpointVolumePort> EndpointVolumePort::unavailable() {
    class Unavailable final : public EndpointVolumePort {
        std::expected<std::unique_ptr<EndpointVolume>, std::string> default_endpoint_volume() override {
            return std::unexpected(std::string("no sound server"));
        }
        std::optional<std::string> default_render_device_id() override { return std::nullopt; }
    };
    return std::make_unique<Unavailable>();
}

std::unique_ptr<EndpointVolume> default_endpoint_volume(EndpointVolumePort& port) {
    auto endpoint = port.default_endpoint_volume();
    return endpoint ? std::move(*endpoint) : nullptr;
}

EndpointVolumeInfo default_endpoint_volume_info(EndpointVolumePort& port) {
    auto endpoint = default_endpoint_volume(port);
    if (!endpoint) return {};
    auto hardware = endpoint->hardware_volume();
    int flag = hardware && *hardware ? 1 : 0;
    return {std::move(endpoint), flag};
}

float endpoint_gain(float scalar, float level_db, int hardware_flag) {
    if (scalar <= 0.0f || hardware_flag == 1) return 1.0f;
    float attenuation = std::min(60.0f, std::max(0.0f, -level_db));
    return std::pow(10.0f, attenuation / 20.0f);
}

float read_endpoint_volume(EndpointVolume& endpoint, int hardware_flag, EndpointVolumeCells& cells) {
    auto level_db = endpoint.master_level_db();
    auto scalar = endpoint.master_level_scalar();
    auto muted = endpoint.mute();
    if (!level_db || !scalar || !muted) return 1.0f;
    cells.store(std::clamp(*scalar, 0.0f, 1.0f), *muted);
    return endpoint_gain(*scalar, *level_db, hardware_flag);
}

}  // namespace vl
