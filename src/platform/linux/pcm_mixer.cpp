#include "platform/linux/pcm_mixer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vl {
namespace {

std::vector<std::int16_t> decode_s16le(std::span<const std::uint8_t> bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    return samples;
}

void encode_s16le(std::span<const std::int32_t> sum, std::string& out) {
    out.resize(sum.size() * 2);
    for (std::size_t i = 0; i < sum.size(); ++i) {
        auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767)));
        out[2 * i] = static_cast<char>(bits & 0xFF);
        out[2 * i + 1] = static_cast<char>(bits >> 8);
    }
}

}  // namespace

bool PcmMixer::live(const Source& source, Instant now) const {
    return source.last_data && now - *source.last_data < timing_.idle_after;
}

std::size_t PcmMixer::newest_position_of_others(std::uint32_t id, Instant now) const {
    std::size_t newest = 0;
    for (const auto& [other_id, other] : sources_) {
        if (other_id != id && live(other, now)) newest = std::max(newest, other.samples.size());
    }
    return newest;
}

void PcmMixer::append(Source& source, std::span<const std::int16_t> samples, Instant now) {
    std::size_t skip = std::min(source.owed, samples.size());
    source.owed -= skip;
    source.samples.insert(source.samples.end(), samples.begin() + static_cast<std::ptrdiff_t>(skip), samples.end());
    while (source.step_ready_at.size() < source.samples.size() / step_samples_) source.step_ready_at.push_back(now);
    bound(source);
}

void PcmMixer::bound(Source& source) {
    if (source.samples.size() <= max_samples_) return;
    std::size_t steps = (source.samples.size() - max_samples_ + step_samples_ - 1) / step_samples_;
    source.samples.erase(source.samples.begin(), source.samples.begin() + static_cast<std::ptrdiff_t>(steps * step_samples_));
    source.step_ready_at.erase(source.step_ready_at.begin(),
                               source.step_ready_at.begin() + static_cast<std::ptrdiff_t>(steps));
    discontinuity_ = true;
}

void PcmMixer::push(std::uint32_t id, std::span<const std::uint8_t> bytes, Instant now) {
    auto found = sources_.find(id);
    if (found == sources_.end()) return;
    Source& source = found->second;
    std::vector<std::int16_t> samples = decode_s16le(bytes);
    if (!live(source, now)) {
        // Starting, or back after a pause: its newest sample is now, as the others' newest is.
        std::size_t newest = newest_position_of_others(id, now);
        std::size_t lead = newest > source.samples.size() + samples.size()
                               ? newest - source.samples.size() - samples.size()
                               : 0;
        lead -= lead % channels_;
        source.owed = 0;
        std::vector<std::int16_t> silence(lead, 0);
        source.last_data = now;
        append(source, silence, now);
    }
    source.last_data = now;
    append(source, samples, now);
}

void PcmMixer::push_hole(std::uint32_t id, std::size_t bytes, Instant now) {
    std::vector<std::uint8_t> silence(bytes - bytes % 2, 0);
    push(id, silence, now);
    discontinuity_ = true;
}

std::optional<PcmMixer::Instant> PcmMixer::step_due(Instant now) const {
    std::optional<Instant> earliest_ready;
    bool every_live_ready = true;
    for (const auto& [id, source] : sources_) {
        if (!source.step_ready_at.empty()) {
            Instant ready = source.step_ready_at.front();
            earliest_ready = earliest_ready ? std::min(*earliest_ready, ready) : ready;
        } else if (live(source, now)) {
            every_live_ready = false;
        }
    }
    if (!earliest_ready) return std::nullopt;
    if (every_live_ready) return now;
    return *earliest_ready + timing_.max_wait;
}

bool PcmMixer::take_step(Source& source, std::span<std::int32_t> sum, Instant now) {
    std::size_t n = std::min(source.samples.size(), step_samples_);
    for (std::size_t i = 0; i < n; ++i) sum[i] += source.samples[i];
    source.samples.erase(source.samples.begin(), source.samples.begin() + static_cast<std::ptrdiff_t>(n));
    if (n == step_samples_) {
        source.step_ready_at.pop_front();
        return false;
    }
    if (!live(source, now)) {
        // Gone quiet: what it held was its last sound; it is placed anew when it comes back.
        source.last_data.reset();
        source.owed = 0;
        return false;
    }
    source.owed += step_samples_ - n;
    return true;
}

bool PcmMixer::pop_step(std::string& out, bool& discontinuity, Instant now) {
    auto due = step_due(now);
    if (!due || *due > now) return false;
    std::vector<std::int32_t> sum(step_samples_, 0);
    bool padded = false;
    for (auto& [id, source] : sources_) padded = take_step(source, sum, now) || padded;
    encode_s16le(sum, out);
    discontinuity = std::exchange(discontinuity_, false) || padded;
    return true;
}

}  // namespace vl
