// How an Opus relay stream re-tunes itself once a second: encoder complexity
// from the PC's own encoding load, and quality level, expected loss and error
// correction from the client's receiver reports and the session's own
// sending trouble. Pure: the session feeds in what it saw since the last
// tick and carries out the decisions.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "audio/opus_preset.hpp"
#include "audio/relay_wire.hpp"

namespace vl {

// Merges a receiver report into those of the current second: r0 keeps its
// largest value, r1 its latest, r2 to r4 add up (held at 65535).
void merge_receiver_report(std::optional<ReceiverReport>& aggregate, const ReceiverReport& report);

enum class TickClass { good, neutral, bad };

// A tick with trouble of the session's own (a slow TCP send, a capture
// overrun) is bad whatever the client says; otherwise the report decides.
TickClass classify_tick(const std::optional<ReceiverReport>& report, bool slowSend, bool lagged);

// The adaptation state of one session; starts at the hello's level.
struct AdaptationState {
    std::uint8_t level = 0;
    bool early = true;
    std::uint32_t ticks = 0;
    std::uint32_t goodTicks = 0;
    std::uint32_t badTicks = 0;
    std::uint32_t worstBadTicks = 0;
    std::uint8_t loss = 0;
    std::uint8_t appliedLoss = 0;
    std::uint8_t lastFlags = 0;
    std::uint8_t complexity = 9;  // libopus's value after creation
    std::uint32_t calmTicks = 0;
};

// What the session saw since the last tick (each cleared at the tick).
struct TickInputs {
    std::chrono::nanoseconds encodeTime{0};
    std::uint64_t encodedSamples = 0;  // per channel
    std::optional<ReceiverReport> report;
    bool slowSend = false;
    bool lagged = false;
};

// Complexity from the encoding load; the new complexity when it changed.
// Nothing happens when no sample was encoded.
std::optional<std::uint8_t> adapt_complexity(AdaptationState& state, std::chrono::nanoseconds encodeTime,
                                             std::uint64_t encodedSamples, std::uint32_t sampleRate);

struct StreamFormat {
    std::uint8_t level = 0;
    std::uint8_t channels = 0;
    std::uint8_t frameMs = 0;
    std::uint8_t flags = 0;
    std::uint32_t bitrate = 0;

    bool operator==(const StreamFormat&) const = default;
};

struct LevelDecision {
    // Apply this preset with this expected loss (and make it the session's).
    std::optional<OpusPreset> settings;
    std::uint8_t loss = 0;
    // Tell the client with a stream-format frame, and log `line` (debug).
    std::optional<StreamFormat> announce;
    std::string line;
};

// The quality level, expected loss and flags for one tick.
LevelDecision adapt_level(AdaptationState& state, const std::optional<ReceiverReport>& report, bool slowSend,
                          bool lagged, bool monoDownmix, bool overUdp);

}  // namespace vl
