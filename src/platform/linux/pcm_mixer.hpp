// Mixes several streams of interleaved s16 samples into one, a fixed step at
// a time, keeping the streams lined up in time.
//
// Each source has a buffer of its own. A step is mixed when every live
// source holds a whole step, or when a source has held its step for the
// bounded wait while another live source is still short: the short one is
// padded with silence and owes the padded stretch, which is dropped from
// what it delivers next, so it stays where it was in time instead of being
// shifted; such a step is a discontinuity. A source is live from its first
// data until it has delivered nothing for the idle time (a paused player);
// one that starts or comes back is placed at the newest sound of the others,
// so it joins the mix where the sink plays it. Sums saturate. A source that
// runs too far ahead loses its oldest whole steps (a discontinuity too).
// Pure: the caller passes the time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace vl {

struct PcmMixerTiming {
    // A busy server can hold one stream back for over 100 ms while it goes on
    // delivering the others; a stream that delivers nothing for the idle
    // time (a paused player) is not waited for.
    std::chrono::milliseconds max_wait{200};
    std::chrono::milliseconds idle_after{400};
};

class PcmMixer {
public:
    using Instant = std::chrono::steady_clock::time_point;

    PcmMixer(std::size_t step_frames, std::uint16_t channels, std::size_t max_buffered_frames,
             PcmMixerTiming timing = {})
        : step_samples_(step_frames * channels), channels_(channels),
          max_samples_(std::max(max_buffered_frames * channels, step_frames * channels)), timing_(timing) {}

    void add_source(std::uint32_t id) { sources_.try_emplace(id); }
    void remove_source(std::uint32_t id) { sources_.erase(id); }
    std::size_t source_count() const { return sources_.size(); }

    // Appends little-endian s16 samples (whole samples only) that a source
    // delivered at `now`.
    void push(std::uint32_t id, std::span<const std::uint8_t> bytes, Instant now);
    // The server lost `bytes` of a source's stream: silence in their place.
    void push_hole(std::uint32_t id, std::size_t bytes, Instant now);
    void mark_discontinuity() { discontinuity_ = true; }

    // When the next step may be mixed; none while no source holds a step.
    std::optional<Instant> step_due(Instant now) const;
    // The next step as s16le bytes when it is due at `now`; false otherwise.
    bool pop_step(std::string& out, bool& discontinuity, Instant now);

private:
    struct Source {
        std::deque<std::int16_t> samples;
        std::deque<Instant> step_ready_at;  // one per whole step held: when it was complete
        std::size_t owed = 0;               // samples already padded in the mix
        std::optional<Instant> last_data;   // none: not started, or idle since
    };

    bool live(const Source& source, Instant now) const;
    std::size_t newest_position_of_others(std::uint32_t id, Instant now) const;
    void append(Source& source, std::span<const std::int16_t> samples, Instant now);
    void bound(Source& source);
    // Adds the source's part of the step to `sum`; true when it had to be padded while live.
    bool take_step(Source& source, std::span<std::int32_t> sum, Instant now);

    std::size_t step_samples_;
    std::uint16_t channels_;
    std::size_t max_samples_;
    PcmMixerTiming timing_;
    std::map<std::uint32_t, Source> sources_;
    bool discontinuity_ = false;
};

}  // namespace vl
