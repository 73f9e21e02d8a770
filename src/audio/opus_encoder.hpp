// The relay's libopus encoder: created for a sample rate and channel count
// in the audio application mode, encoding 16-bit frames, re-tuned through
// the controls that a preset and the complexity adaptation set.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "audio/opus_preset.hpp"

struct OpusEncoder;

namespace vl {

// The sample rates Opus encodes.
bool opus_encodes_rate(std::uint32_t sampleRate);

class RelayOpusEncoder {
public:
    // The encoder, or the text "opus_encoder_create failed ({code})" with
    // libopus's error code (or the loader's, when libopus cannot be opened).
    static std::expected<RelayOpusEncoder, std::string> create(std::uint32_t sampleRate, std::uint8_t channels);

    std::uint8_t channels() const { return channels_; }

    // An encoder in this one's exact state (libopus state is
    // position-independent and may be copied), or libopus's error code.
    std::expected<RelayOpusEncoder, int> copy() const;

    // The four requests of the preset (results ignored).
    void apply_opus_settings(const OpusPreset& preset, std::uint8_t loss);
    void set_complexity(std::uint8_t complexity);

    // One frame of interleaved samples into `out`: the packet's length, or
    // the text "opus_encode failed ({code})".
    std::expected<std::size_t, std::string> encode(std::span<const std::int16_t> frame, std::span<std::uint8_t> out);

private:
    struct Destroy {
        void operator()(OpusEncoder* encoder) const;
    };
    RelayOpusEncoder(OpusEncoder* encoder, std::uint8_t channels) : encoder_(encoder), channels_(channels) {}

    std::unique_ptr<OpusEncoder, Destroy> encoder_;
    std::uint8_t channels_ = 0;
};

}  // namespace vl
