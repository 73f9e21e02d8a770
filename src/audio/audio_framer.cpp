#include "audio/audio_framer.hpp"

#include <algorithm>

namespace vl {
namespace {

std::int16_t sample_at(std::span<const std::uint8_t> bytes, std::size_t index) {
    return static_cast<std::int16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

}  // namespace

std::size_t relay_frame_length(std::uint8_t frameMs, std::uint32_t sampleRate, std::uint8_t channels) {
    return static_cast<std::size_t>(frameMs) * (sampleRate / 1000) * channels;
}

AudioFramer::AudioFramer(bool monoDownmix, std::uint8_t channels, std::uint32_t sampleRate)
    : mono_downmix_(monoDownmix), channels_(channels), sample_rate_(sampleRate) {}

void AudioFramer::append(std::span<const std::uint8_t> chunk, std::uint64_t position) {
    // What was taken goes before the new samples come in.
    if (read_ > 0) {
        start_position_ = next_position();
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(read_));
        read_ = 0;
    }
    if (pending_.empty()) start_position_ = position;
    std::size_t samples = chunk.size() / 2;
    if (!mono_downmix_) {
        pending_.reserve(pending_.size() + samples);
        for (std::size_t i = 0; i < samples; ++i) pending_.push_back(sample_at(chunk, i));
        return;
    }
    pending_.reserve(pending_.size() + samples / 2);
    for (std::size_t i = 0; i + 1 < samples; i += 2) {
        int mixed = (sample_at(chunk, i) + sample_at(chunk, i + 1)) / 2;  // truncates toward zero
        pending_.push_back(static_cast<std::int16_t>(mixed));
    }
}

std::optional<AudioFrame> AudioFramer::next_frame(std::uint8_t frameMs) {
    std::size_t length = relay_frame_length(frameMs, sample_rate_, channels_);
    if (length == 0) return std::nullopt;
    auto per_channel = static_cast<std::uint32_t>(length / channels_);
    while (pending() >= length) {
        auto first = pending_.begin() + static_cast<std::ptrdiff_t>(read_);
        bool silent = std::all_of(first, first + static_cast<std::ptrdiff_t>(length), [](std::int16_t s) { return s == 0; });
        if (silent) {
            ++silent_frames_;
        } else {
            silent_frames_ = 0;
        }
        if (silent && silent_frames_ > kSentSilentFrames) {
            timestamp_ += per_channel;
            read_ += length;
            continue;
        }
        frame_.assign(first, first + static_cast<std::ptrdiff_t>(length));
        AudioFrame frame{frame_, sequence_, timestamp_, next_position()};
        read_ += length;
        sequence_ += 1;
        timestamp_ += per_channel;
        return frame;
    }
    return std::nullopt;
}

std::size_t AudioFramer::capture_bytes_needed(std::uint8_t frameMs) const {
    std::size_t length = relay_frame_length(frameMs, sample_rate_, channels_);
    return length > pending() ? (length - pending()) * capture_bytes_per_sample() : 0;
}

void AudioFramer::skip_lost(std::uint64_t chunks) {
    pending_.clear();
    read_ = 0;
    timestamp_ += static_cast<std::uint32_t>(chunks * sample_rate_ / 100);
}

}  // namespace vl
