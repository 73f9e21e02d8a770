// The four quality levels of an Opus relay stream and what each asks of the
// encoder. Pure: the encoder itself is driven by audio/opus_encoder.
#pragma once

#include <array>
#include <cstdint>

namespace vl {

// One encoder setting: target bitrate, the channels the encoder produces,
// and the duration of one frame.
struct OpusPreset {
    std::uint32_t bitrate = 0;
    std::uint8_t channels = 0;
    std::uint8_t frameMs = 0;

    bool operator==(const OpusPreset&) const = default;
};

inline constexpr std::uint8_t kTopQualityLevel = 0;
inline constexpr std::uint8_t kLowestQualityLevel = 3;

// The preset of a level (above 3 counts as 3). With monoDownmix the stream is
// mono: 60 % of the stereo bitrate, at least the lowest level's.
OpusPreset opus_preset(bool monoDownmix, std::uint8_t level);

// The encoder's controls that a preset sets.
inline constexpr int kOpusAuto = -1000;
inline constexpr int kOpusSetBitrate = 4002;
inline constexpr int kOpusSetComplexity = 4010;
inline constexpr int kOpusSetInbandFec = 4012;
inline constexpr int kOpusSetPacketLossPerc = 4014;
inline constexpr int kOpusSetForceChannels = 4022;
// Expected loss told to the encoder at most, whatever the client lost.
inline constexpr std::uint8_t kMaxExpectedLoss = 30;

struct OpusControl {
    int request = 0;
    int value = 0;

    bool operator==(const OpusControl&) const = default;
};

// The four requests that apply a preset, in the order they are made: the
// bitrate, mono forced when the preset has fewer channels than the encoder,
// in-band error correction when `loss` is not 0, and the expected loss.
std::array<OpusControl, 4> opus_settings_requests(const OpusPreset& preset, std::uint8_t encoderChannels,
                                                  std::uint8_t loss);

// A PCM stream's setting: its bitrate, its channels, 10 ms frames.
OpusPreset pcm_preset(std::uint32_t sampleRate, std::uint8_t channels);

}  // namespace vl
