#include "platform/linux/pcm_mixer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vl {

void PcmMixer::push(std::uint32_t id, std::span<const std::uint8_t> bytes) {
    auto found = sources_.find(id);
    if (found == sources_.end()) return;
    auto& samples = found->second;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8))));
    }
    if (samples.size() > max_samples_) {
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() - max_samples_));
        discontinuity_ = true;
    }
}

void PcmMixer::push_hole(std::uint32_t id, std::size_t bytes) {
    std::vector<std::uint8_t> silence(bytes, 0);
    push(id, silence);
    discontinuity_ = true;
}

bool PcmMixer::step_ready() const {
    return std::any_of(sources_.begin(), sources_.end(),
                       [&](const auto& source) { return source.second.size() >= step_samples_; });
}

bool PcmMixer::pop_step(std::string& out, bool& discontinuity) {
    if (!step_ready()) return false;
    std::vector<std::int32_t> sum(step_samples_, 0);
    for (auto& [id, samples] : sources_) {
        std::size_t n = std::min(samples.size(), step_samples_);
        for (std::size_t i = 0; i < n; ++i) sum[i] += samples[i];
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
    }
    out.resize(step_samples_ * 2);
    for (std::size_t i = 0; i < step_samples_; ++i) {
        auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767)));
        out[2 * i] = static_cast<char>(bits & 0xFF);
        out[2 * i + 1] = static_cast<char>(bits >> 8);
    }
    discontinuity = std::exchange(discontinuity_, false);
    return true;
}

}  // namespace vl
