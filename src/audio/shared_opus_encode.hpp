// Opus encodes shared by relay sessions that would produce the same packets:
// the same capture, the same encoder settings, and frames cut at the same
// places of the capture. Each session keeps its own adaptation; when its
// settings part from its encode's, it goes on with a copy of that encoder
// (libopus state is position-independent and may be copied), so its stream
// continues without a break, and it may join another encode at its next tick.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/opus_encoder.hpp"
#include "audio/opus_preset.hpp"
#include "audio/relay_wire.hpp"

namespace vl {

// What makes two sessions' packets interchangeable.
struct OpusEncodeSettings {
    std::uint64_t generation = 0;  // of the capture
    std::uint32_t sampleRate = 0;
    std::uint8_t channels = 0;  // of the encoder
    OpusPreset preset;
    std::uint8_t loss = 0;
    std::uint8_t complexity = 0;

    bool operator==(const OpusEncodeSettings&) const = default;
};

// Packets an encode keeps for the members that reach a frame after the first:
// 160 ms at 20 ms frames, more than sessions on one capture drift apart.
inline constexpr std::size_t kSharedPacketsKept = 8;

struct EncodedPacket {
    std::size_t size = 0;                  // bytes written to the caller's buffer
    std::chrono::nanoseconds encodeTime{};  // what libopus took for it
};

class SharedOpusEncode {
public:
    SharedOpusEncode(RelayOpusEncoder encoder, const OpusEncodeSettings& settings);

    const OpusEncodeSettings& settings() const { return settings_; }

    // The packet of the frame that starts `position` bytes into the capture
    // and covers `captureBytes` of it, in `out`: encoded here by the first
    // member to reach the frame, copied for the others. Nullopt when the
    // frame is not one this encode cuts (the member fell behind what it
    // keeps, or cuts its frames elsewhere). The error is libopus's text.
    std::optional<std::expected<EncodedPacket, std::string>> encode(std::uint64_t position, std::size_t captureBytes,
                                                                    std::span<const std::int16_t> frame,
                                                                    std::span<std::uint8_t> out);

    // A copy of the encoder as it stands; the error is libopus's code.
    std::expected<RelayOpusEncoder, int> copy_encoder() const;

    // Whether a member whose next frame starts at `position` gets this
    // encode's packets.
    bool lines_up(std::uint64_t position, std::size_t captureBytes) const;

private:
    struct Kept {
        std::uint64_t position = 0;
        std::size_t size = 0;
        std::chrono::nanoseconds encodeTime{};
        std::array<std::uint8_t, kRelayMaxOpusPacket> bytes{};
    };
    bool lines_up_locked(std::uint64_t position, std::size_t captureBytes) const;

    const OpusEncodeSettings settings_;
    mutable std::mutex lock_;
    RelayOpusEncoder encoder_;
    std::optional<std::uint64_t> next_position_;  // after the last frame encoded
    std::vector<Kept> kept_;                       // ring of the last packets
    std::size_t newest_ = 0;
};

// The encodes of one program; sessions join and leave them. Bounded by the
// sessions: an encode lives while a member holds it.
class SharedOpusEncodes {
public:
    // A new encode of the session's own.
    std::shared_ptr<SharedOpusEncode> add(RelayOpusEncoder encoder, const OpusEncodeSettings& settings);
    // Another member's encode with these settings whose frames line up with
    // a next frame at `position`, or null.
    std::shared_ptr<SharedOpusEncode> find(const OpusEncodeSettings& settings, std::uint64_t position,
                                           std::size_t captureBytes, const SharedOpusEncode* except);
    std::size_t size();

private:
    std::mutex lock_;
    std::vector<std::weak_ptr<SharedOpusEncode>> encodes_;
};

}  // namespace vl
