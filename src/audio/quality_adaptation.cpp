#include "audio/quality_adaptation.hpp"

#include <algorithm>

namespace vl {
namespace {

constexpr float kHeavyLoad = 0.25f;
constexpr float kLightLoad = 0.05f;
constexpr std::uint8_t kComplexityStepDown = 3;
constexpr std::uint8_t kMaxRaisedComplexity = 9;
constexpr std::uint8_t kMaxComplexity = 10;
constexpr std::uint32_t kCalmTicksToRaise = 30;

constexpr std::uint32_t kBadTicksToStepDown = 2;
constexpr std::uint32_t kGoodTicksToStepUpEarly = 3;
constexpr std::uint32_t kGoodTicksToStepUp = 30;
constexpr std::uint32_t kEarlyTicks = 6;
constexpr std::uint32_t kStrugglingBadTicks = 5;
constexpr unsigned kBadLossPercent = 5;

std::uint16_t saturating_sum(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(std::min<unsigned>(a + b, 65535));
}

unsigned loss_percent(unsigned lost, unsigned received) {
    unsigned total = lost + received;
    return total == 0 ? 0 : lost * 100 / total;
}

}  // namespace

void merge_receiver_report(std::optional<ReceiverReport>& aggregate, const ReceiverReport& report) {
    if (!aggregate) {
        aggregate = report;
        return;
    }
    auto& r = aggregate->r;
    r[0] = std::max(r[0], report.r[0]);
    r[1] = report.r[1];
    for (std::size_t i = 2; i < 5; ++i) r[i] = saturating_sum(r[i], report.r[i]);
}

TickClass classify_tick(const std::optional<ReceiverReport>& report, bool slowSend, bool lagged) {
    if (slowSend || lagged) return TickClass::bad;
    if (!report) return TickClass::neutral;
    const auto& r = report->r;
    if (r[3] == 0 && r[4] == 0) return TickClass::neutral;
    unsigned p = loss_percent(r[3], r[4]);
    unsigned r0 = r[0];
    unsigned r1 = r[1];
    bool bad = r[2] != 0 || p >= kBadLossPercent;
    bool quiet = true;  // below 40 the second value is not looked at
    if (r0 >= 120) {
        bad = bad || 2 * r0 > r1;
        quiet = 4 * r0 < r1;
    } else if (r0 >= 40) {
        quiet = 4 * r0 < r1;
    }
    if (bad) return TickClass::bad;
    if (p == 0 && quiet) return TickClass::good;
    return TickClass::neutral;
}

std::optional<std::uint8_t> adapt_complexity(AdaptationState& state, std::chrono::nanoseconds encodeTime,
                                             std::uint64_t encodedSamples, std::uint32_t sampleRate) {
    if (encodedSamples == 0 || sampleRate == 0) return std::nullopt;
    float audioSeconds = static_cast<float>(encodedSamples) / static_cast<float>(sampleRate);
    float encodeSeconds = std::chrono::duration<float>(encodeTime).count();
    float load = encodeSeconds / audioSeconds;
    std::uint8_t before = state.complexity;
    if (load > kHeavyLoad) {
        state.calmTicks = 0;
        if (state.complexity > 0) {
            state.complexity = state.complexity > kComplexityStepDown ? state.complexity - kComplexityStepDown : 0;
        }
    } else if (load < kLightLoad) {
        state.calmTicks += 1;
        if (state.calmTicks >= kCalmTicksToRaise && state.complexity < kMaxRaisedComplexity) {
            state.calmTicks = 0;
            state.complexity += 1;
        }
    } else {
        state.calmTicks = 0;
    }
    if (state.complexity == before) return std::nullopt;
    return std::min(state.complexity, kMaxComplexity);
}

LevelDecision adapt_level(AdaptationState& state, const std::optional<ReceiverReport>& report, bool slowSend,
                          bool lagged, bool monoDownmix, bool overUdp) {
    const std::uint8_t oldLevel = state.level;
    state.ticks += 1;
    if (report) {
        state.loss = static_cast<std::uint8_t>(std::min(loss_percent(report->r[3], report->r[4]), 100u));
    }

    switch (classify_tick(report, slowSend, lagged)) {
        case TickClass::neutral:
            state.goodTicks = 0;
            state.badTicks = 0;
            break;
        case TickClass::good:
            state.goodTicks += 1;
            state.badTicks = 0;
            state.worstBadTicks = 0;
            break;
        case TickClass::bad:
            state.goodTicks = 0;
            state.badTicks += 1;
            if (state.level == kLowestQualityLevel) {
                state.worstBadTicks += 1;
            } else if (state.badTicks >= kBadTicksToStepDown) {
                state.level += 1;
                state.badTicks = 0;
                state.early = false;
            }
            break;
    }

    std::uint32_t needed = state.early ? kGoodTicksToStepUpEarly : kGoodTicksToStepUp;
    if (state.level > kTopQualityLevel && state.goodTicks >= needed) {
        state.level -= 1;
        state.goodTicks = 0;
        state.early = false;
    }
    if (state.ticks >= kEarlyTicks) state.early = false;
    bool struggling = state.worstBadTicks >= kStrugglingBadTicks;

    LevelDecision decision;
    OpusPreset preset = opus_preset(monoDownmix, state.level);
    std::uint8_t newLoss = overUdp ? state.loss : 0;
    if (state.level != oldLevel || newLoss != state.appliedLoss) {
        decision.settings = preset;
        decision.loss = newLoss;
        state.appliedLoss = newLoss;
    }
    std::uint8_t flags = 0;
    if (newLoss != 0) flags |= kRelayFormatLossProtection;
    if (struggling) flags |= kRelayFormatStruggling;
    if (state.level == oldLevel && flags == state.lastFlags) return decision;
    state.lastFlags = flags;
    decision.announce = StreamFormat{state.level, preset.channels, preset.frameMs, flags, preset.bitrate};
    decision.line = "level " + std::to_string(oldLevel) + " -> " + std::to_string(state.level) +
                    (struggling ? " (struggling)" : "");
    return decision;
}

}  // namespace vl
