#include "audio/opus_preset.hpp"

#include <algorithm>

namespace vl {
namespace {

constexpr std::array<OpusPreset, 4> kStereoPresets{{
    {128000, 2, 20},
    {96000, 2, 20},
    {64000, 2, 20},
    {28000, 1, 40},
}};

constexpr std::uint32_t kMinBitrate = 28000;
constexpr std::uint8_t kPcmFrameMs = 10;

}  // namespace

OpusPreset opus_preset(bool monoDownmix, std::uint8_t level) {
    OpusPreset preset = kStereoPresets[std::min(level, kLowestQualityLevel)];
    if (!monoDownmix) return preset;
    preset.channels = 1;
    preset.bitrate = std::max(preset.bitrate * 6 / 10, kMinBitrate);
    return preset;
}

std::array<OpusControl, 4> opus_settings_requests(const OpusPreset& preset, std::uint8_t encoderChannels,
                                                  std::uint8_t loss) {
    return {{
        {kOpusSetBitrate, static_cast<int>(preset.bitrate)},
        {kOpusSetForceChannels, preset.channels < encoderChannels ? 1 : kOpusAuto},
        {kOpusSetInbandFec, loss != 0 ? 1 : 0},
        {kOpusSetPacketLossPerc, std::min(loss, kMaxExpectedLoss)},
    }};
}

OpusPreset pcm_preset(std::uint32_t sampleRate, std::uint8_t channels) {
    return {channels * sampleRate * 16u, channels, kPcmFrameMs};
}

}  // namespace vl
