#include "audio/level_normalizer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "core/flags.hpp"

namespace vl {
namespace {

// Channels of each frame that are measured and changed; further ones pass through.
constexpr std::size_t kMeasuredChannels = 8;

float smoothing(float seconds, float rate) { return std::exp(-1.0f / (seconds * rate)); }

std::int16_t read_sample(const std::uint8_t* at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

void write_sample(std::uint8_t* at, std::int16_t value) {
    auto bits = static_cast<std::uint16_t>(value);
    at[0] = static_cast<std::uint8_t>(bits & 0xFF);
    at[1] = static_cast<std::uint8_t>(bits >> 8);
}

float target_gain(const LevelNormalizer& n, bool normalise) {
    if (!normalise) return 1.0f;
    float rms = std::sqrt(n.meanSquare);
    if (rms < n.gate) return n.gain;
    return std::clamp(n.targetLevel / rms, 1.0f, n.maxGain);
}

// Advances the filters by one frame; the gain to apply to it.
float frame_gain(LevelNormalizer& n, float ms, float peak, bool normalise) {
    n.meanSquare = n.aRms * n.meanSquare + (1.0f - n.aRms) * ms;
    float target = target_gain(n, normalise);
    float a = n.gain > target ? n.aDown : n.aUp;
    n.gain = a * n.gain + (1.0f - a) * target;
    float p = peak * n.gain;
    if (n.limiterGain * p <= n.ceiling) n.limiterGain = n.aRelease * n.limiterGain + (1.0f - n.aRelease);
    // Also after a recovery step, so that no frame ever goes past the ceiling.
    if (n.limiterGain * p > n.ceiling) n.limiterGain = n.ceiling / p;
    return n.gain * n.limiterGain;
}

}  // namespace

LevelNormalizer init_level_normalizer(std::uint32_t sampleRate, std::uint16_t channels) {
    LevelNormalizer n;
    n.channels = std::max<std::uint16_t>(channels, 1);
    float rate = static_cast<float>(std::max<std::uint32_t>(sampleRate, 1));
    n.aRms = smoothing(0.4f, rate);
    n.aUp = smoothing(2.0f, rate);
    n.aDown = smoothing(0.05f, rate);
    n.aRelease = smoothing(0.1f, rate);
    return n;
}

void process_capture_block(LevelNormalizer& n, std::span<std::uint8_t> chunk, bool normalise) {
    const std::size_t measured = std::min<std::size_t>(n.channels, kMeasuredChannels);
    const std::size_t frame_bytes = std::size_t{n.channels} * 2;
    std::array<float, kMeasuredChannels> x{};
    for (std::size_t at = 0; at + frame_bytes <= chunk.size(); at += frame_bytes) {
        std::uint8_t* frame = chunk.data() + at;
        float sum = 0.0f;
        float peak = 0.0f;
        for (std::size_t i = 0; i < measured; ++i) {
            x[i] = static_cast<float>(read_sample(frame + 2 * i)) / 32768.0f;
            sum += x[i] * x[i];
            peak = std::max(peak, std::fabs(x[i]));
        }
        float g = frame_gain(n, sum / static_cast<float>(measured), peak, normalise);
        if (std::fabs(g - 1.0f) < 0.0001f) continue;
        for (std::size_t i = 0; i < measured; ++i) {
            float v = std::clamp(x[i] * g, -1.0f, 1.0f) * 32767.0f;
            write_sample(frame + 2 * i, static_cast<std::int16_t>(v));
        }
    }
}

void process_capture_block(LevelNormalizer& n, std::span<std::uint8_t> chunk, const CoreFlags& flags) {
    process_capture_block(n, chunk, flags.audio_normalize());
}

}  // namespace vl
