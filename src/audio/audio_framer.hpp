// Cuts a version-2 relay stream's captured samples into frames: the mono
// downmix, the frame length, the silence gate, and the sequence numbers and
// timestamps of the frames. Pure: the session encodes and sends what it is
// given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vl {

// Consecutive all-zero frames that are still sent; later ones are not.
inline constexpr std::uint32_t kSentSilentFrames = 10;

// Samples (at the stream's channel count) in one frame of `frameMs`. Zero for
// a sample rate below 1000 Hz.
std::size_t relay_frame_length(std::uint8_t frameMs, std::uint32_t sampleRate, std::uint8_t channels);

struct AudioFrame {
    std::span<const std::int16_t> samples;  // valid until the framer is used again
    std::uint32_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint64_t position = 0;  // capture bytes before the frame's first sample
};

class AudioFramer {
public:
    // `monoDownmix`: the capture is stereo and the stream mono.
    AudioFramer(bool monoDownmix, std::uint8_t channels, std::uint32_t sampleRate);

    // Appends a chunk's s16le bytes to the pending samples (a last odd byte,
    // or with the downmix a last unpaired sample, is dropped); `position` is
    // the chunk's place in the capture, in bytes.
    void append(std::span<const std::uint8_t> chunk, std::uint64_t position = 0);

    // The next frame to send, taken out of the pending samples, or nullopt
    // when fewer than a frame's samples are pending. Silent frames past the
    // tenth are skipped on the way (their time still counts). Each frame
    // returned takes the next sequence number.
    std::optional<AudioFrame> next_frame(std::uint8_t frameMs);

    // The capture lost `chunks` chunks (each 10 ms): pending samples are
    // dropped and the timestamp jumps over the gap.
    void skip_lost(std::uint64_t chunks);

    std::size_t pending() const { return pending_.size() - read_; }
    // Capture bytes still to come before a frame of `frameMs` is complete.
    std::size_t capture_bytes_needed(std::uint8_t frameMs) const;
    // Where the next frame starts in the capture, in bytes.
    std::uint64_t next_position() const { return start_position_ + read_ * capture_bytes_per_sample(); }
    std::uint32_t sequence() const { return sequence_; }
    std::uint32_t timestamp() const { return timestamp_; }

private:
    std::size_t capture_bytes_per_sample() const { return mono_downmix_ ? 4 : 2; }

    bool mono_downmix_;
    std::uint8_t channels_;
    std::uint32_t sample_rate_;
    std::vector<std::int16_t> pending_;
    std::size_t read_ = 0;  // samples of pending_ already taken
    std::uint64_t start_position_ = 0;  // in the capture, of pending_'s first sample
    std::vector<std::int16_t> frame_;
    std::uint32_t sequence_ = 0;
    std::uint32_t timestamp_ = 0;
    std::uint32_t silent_frames_ = 0;
};

}  // namespace vl
