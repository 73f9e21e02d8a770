// Mixes several streams of interleaved s16 samples into one, a fixed step at
// a time: a step is ready as soon as one source holds a whole step; sources
// that hold less contribute what they have and silence for the rest. Sums
// saturate. A source that runs too far ahead loses its oldest samples, and
// any lost or missing stretch marks the next step as a discontinuity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>

namespace vl {

class PcmMixer {
public:
    PcmMixer(std::size_t step_frames, std::uint16_t channels, std::size_t max_buffered_frames)
        : step_samples_(step_frames * channels), max_samples_(max_buffered_frames * channels) {}

    void add_source(std::uint32_t id) { sources_.try_emplace(id); }
    void remove_source(std::uint32_t id) { sources_.erase(id); }
    std::size_t source_count() const { return sources_.size(); }

    // Appends little-endian s16 samples (whole samples only) to a source.
    void push(std::uint32_t id, std::span<const std::uint8_t> bytes);
    // The server lost `bytes` of a source's stream: silence in their place.
    void push_hole(std::uint32_t id, std::size_t bytes);
    void mark_discontinuity() { discontinuity_ = true; }

    bool step_ready() const;
    // The next step as s16le bytes; false when none is ready.
    bool pop_step(std::string& out, bool& discontinuity);

private:
    std::size_t step_samples_;
    std::size_t max_samples_;
    std::map<std::uint32_t, std::deque<std::int16_t>> sources_;
    bool discontinuity_ = false;
};

}  // namespace vl
