// The level normaliser and limiter every captured chunk passes through before
// it is shared: quiet material is raised slowly towards -16 dBFS (by at most
// +18 dB) while normalisation is on, loud material is brought down quickly,
// and a limiter keeps each frame's peak at or below -1 dBFS in any case.
// Works in place on interleaved signed 16-bit little-endian samples, one
// frame at a time, in 32-bit float arithmetic, without allocating.
#pragma once

#include <cstdint>
#include <span>

namespace vl {

class CoreFlags;

struct LevelNormalizer {
    std::uint16_t channels = 1;
    float targetLevel = 0.15848932f;  // -16 dBFS RMS
    float maxGain = 7.943282f;        // +18 dB
    float gate = 0.0031622776f;       // -50 dBFS RMS: below it the gain is held
    float ceiling = 0.8912509f;       // -1 dBFS peak
    float aRms = 0.0f;                // mean-square smoothing, 0.4 s
    float aUp = 0.0f;                 // gain rising, 2 s
    float aDown = 0.0f;               // gain falling, 0.05 s
    float aRelease = 0.0f;            // limiter recovery, 0.1 s
    float meanSquare = 0.0f;
    float gain = 1.0f;
    float limiterGain = 1.0f;
};

// A fresh normaliser for chunks of `channels` interleaved channels at `sampleRate`.
LevelNormalizer init_level_normalizer(std::uint32_t sampleRate, std::uint16_t channels);

// Processes the chunk in place; `normalise` is the state of the normalisation
// switch for this chunk. Trailing bytes that make no whole frame are left alone.
void process_capture_block(LevelNormalizer& normalizer, std::span<std::uint8_t> chunk, bool normalise);
// The same with the switch read once from the process-wide flag.
void process_capture_block(LevelNormalizer& normalizer, std::span<std::uint8_t> chunk, const CoreFlags& flags);

}  // namespace vl
