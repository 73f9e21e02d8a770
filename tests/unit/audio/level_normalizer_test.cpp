#include "audio/level_normalizer.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace vl {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kChunkFrames = 480;

std::int16_t sample_at(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8)));
}

void put_sample(std::vector<std::uint8_t>& bytes, std::size_t index, std::int16_t value) {
    auto bits = static_cast<std::uint16_t>(value);
    bytes[2 * index] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[2 * index + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// A stereo sine of `peak` (0..1 of full scale), one 10 ms chunk at a time.
class Sine {
public:
    Sine(double peak, double hz) : peak_(peak), hz_(hz) {}
    std::vector<std::uint8_t> next_chunk() {
        std::vector<std::uint8_t> bytes(kChunkFrames * 4);
        for (std::size_t f = 0; f < kChunkFrames; ++f, ++frame_) {
            double v = peak_ * std::sin(2 * std::numbers::pi * hz_ * static_cast<double>(frame_) / kRate);
            auto s = static_cast<std::int16_t>(std::lround(v * 32767));
            put_sample(bytes, 2 * f, s);
            put_sample(bytes, 2 * f + 1, s);
        }
        return bytes;
    }

private:
    double peak_, hz_;
    std::uint64_t frame_ = 0;
};

std::int16_t peak_of(const std::vector<std::uint8_t>& bytes) {
    int peak = 0;
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) peak = std::max(peak, std::abs(int{sample_at(bytes, i)}));
    return static_cast<std::int16_t>(peak);
}

void run_seconds(LevelNormalizer& n, Sine& sine, double seconds, bool normalise,
                 std::vector<std::uint8_t>* last = nullptr) {
    auto chunks = static_cast<int>(std::lround(seconds * 100));
    for (int i = 0; i < chunks; ++i) {
        auto chunk = sine.next_chunk();
        process_capture_block(n, chunk, normalise);
        if (last) *last = chunk;
    }
}

// The gain the formulas give for steady material at an RMS of 0.01: held at
// 1 until the smoothed mean square crosses the gate, then rising towards the
// clamped target 7.943 with the 2 s time constant.
double expected_gain_at(double seconds) {
    const double ms = 1e-4, gate = 0.0031622776, target = 7.943282;
    double crossing = -0.4 * std::log(1 - gate * gate / ms);
    if (seconds <= crossing) return 1.0;
    return target - (target - 1.0) * std::exp(-(seconds - crossing) / 2.0);
}

TEST(LevelNormalizer, QuietSineRisesTowardsTheClampedTargetWithTheSlowTimeConstant) {
    struct Case {
        double seconds;
    };
    for (Case c : {Case{1}, Case{2}, Case{5}, Case{10}}) {
        SCOPED_TRACE(c.seconds);
        auto n = init_level_normalizer(kRate, 2);
        Sine sine(0.01 * std::numbers::sqrt2, 1000);  // -40 dBFS RMS
        std::vector<std::uint8_t> last;
        run_seconds(n, sine, c.seconds, true, &last);
        double want = expected_gain_at(c.seconds);
        EXPECT_NEAR(n.gain, want, want * 0.005);
        EXPECT_GT(n.limiterGain, 0.999f);  // far below the ceiling
        // The output carries the gain: the sine's peak raised by it.
        EXPECT_NEAR(peak_of(last), 0.01 * std::numbers::sqrt2 * 32767 * want, 0.01 * 32767 * want * 0.03);
    }
}

TEST(LevelNormalizer, LimiterKeepsFullScaleAtOrBelowMinusOneDbfs) {
    struct Case {
        const char* name;
        bool normalise;
        std::int16_t left, right;
    };
    for (Case c : {Case{"full positive", false, 32767, 32767}, Case{"full negative", false, -32768, -32768},
                   Case{"one channel full", false, 0, -32768}, Case{"normalising", true, 32767, -32768}}) {
        SCOPED_TRACE(c.name);
        auto n = init_level_normalizer(kRate, 2);
        std::vector<std::uint8_t> chunk(kChunkFrames * 4);
        for (std::size_t f = 0; f < kChunkFrames; ++f) {
            put_sample(chunk, 2 * f, c.left);
            put_sample(chunk, 2 * f + 1, c.right);
        }
        process_capture_block(n, chunk, c.normalise);
        // The very first frame lands exactly on the ceiling; none goes above.
        int first = std::max(std::abs(int{sample_at(chunk, 0)}), std::abs(int{sample_at(chunk, 1)}));
        EXPECT_EQ(first, 29203);
        EXPECT_LE(peak_of(chunk), 29203);
        for (std::size_t i = 0; i < kChunkFrames * 2; ++i) EXPECT_GE(sample_at(chunk, i), -32767);
    }
}

TEST(LevelNormalizer, LimiterRecoversWithItsReleaseTimeConstant) {
    auto n = init_level_normalizer(kRate, 2);
    Sine loud(1.0, 1000);
    run_seconds(n, loud, 0.1, false);
    ASSERT_LT(n.limiterGain, 0.9f);
    float before = n.limiterGain;
    Sine quiet(0.1, 1000);
    run_seconds(n, quiet, 0.1, false);  // one time constant
    double want = 1.0 - (1.0 - before) * std::exp(-1.0);
    EXPECT_NEAR(n.limiterGain, want, 0.002);
}

TEST(LevelNormalizer, NormalisationOffPassesMaterialBelowTheCeilingBitForBit) {
    for (double peak : {0.0, 0.001, 0.5, 29204.0 / 32767}) {
        SCOPED_TRACE(peak);
        auto n = init_level_normalizer(kRate, 2);
        Sine sine(peak, 440);
        for (int i = 0; i < 50; ++i) {
            auto chunk = sine.next_chunk();
            auto original = chunk;
            process_capture_block(n, chunk, false);
            ASSERT_EQ(chunk, original) << "chunk " << i;
        }
    }
}

TEST(LevelNormalizer, GainIsHeldBelowTheGateAndFallsFastWhenSwitchedOff) {
    auto n = init_level_normalizer(kRate, 2);
    Sine quiet(0.01 * std::numbers::sqrt2, 1000);
    run_seconds(n, quiet, 3, true);
    float raised = n.gain;
    ASSERT_GT(raised, 3.0f);

    // About -69 dBFS RMS: the smoothed level takes about 0.9 s to fall
    // through the gate, then the gain stays where it was.
    Sine room(0.0005, 1000);
    run_seconds(n, room, 1.5, true);
    float held = n.gain;
    EXPECT_GE(held, raised);
    run_seconds(n, room, 2, true);
    EXPECT_FLOAT_EQ(n.gain, held);

    run_seconds(n, room, 0.05, false);  // one fast time constant
    EXPECT_NEAR(n.gain, 1.0 + (held - 1.0) * std::exp(-1.0), 0.02);
}

TEST(LevelNormalizer, LoudPassageAfterQuietOneIsLimitedFromItsFirstFrame) {
    auto n = init_level_normalizer(kRate, 2);
    Sine quiet(0.01 * std::numbers::sqrt2, 1000);
    run_seconds(n, quiet, 4, true);
    ASSERT_GT(n.gain, 4.0f);
    std::vector<std::uint8_t> chunk(kChunkFrames * 4);
    for (std::size_t i = 0; i < kChunkFrames * 2; ++i) put_sample(chunk, i, 20000);
    process_capture_block(n, chunk, true);
    EXPECT_EQ(sample_at(chunk, 0), 29203);
    EXPECT_LE(peak_of(chunk), 29203);
}

TEST(LevelNormalizer, GainCloseToOneLeavesSamplesAloneAndAThousandthRewritesThem) {
    struct Case {
        float gain;
        bool rewritten;
    };
    for (Case c : {Case{1.0f, false}, Case{1.00005f, false}, Case{1.001f, true}}) {
        SCOPED_TRACE(c.gain);
        auto n = init_level_normalizer(kRate, 1);
        n.gain = c.gain;
        std::vector<std::uint8_t> chunk(2);
        put_sample(chunk, 0, 20000);
        process_capture_block(n, chunk, false);
        float g = n.gain * n.limiterGain;
        auto want = c.rewritten ? static_cast<std::int16_t>(20000.0f / 32768.0f * g * 32767.0f) : std::int16_t{20000};
        EXPECT_EQ(sample_at(chunk, 0), want);
    }
}

TEST(LevelNormalizer, OnlyWholeFramesAndTheFirstEightChannelsAreTouched) {
    auto n = init_level_normalizer(kRate, 10);
    std::vector<std::uint8_t> chunk(10 * 2 + 3);
    for (std::size_t i = 0; i < 10; ++i) put_sample(chunk, i, 32767);
    chunk[20] = 0xFF, chunk[21] = 0x7F, chunk[22] = 0x11;
    process_capture_block(n, chunk, false);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(sample_at(chunk, i), 29203) << i;
    EXPECT_EQ(sample_at(chunk, 8), 32767);
    EXPECT_EQ(sample_at(chunk, 9), 32767);
    EXPECT_EQ(chunk[20], 0xFF);
    EXPECT_EQ(chunk[21], 0x7F);
    EXPECT_EQ(chunk[22], 0x11);
}

TEST(LevelNormalizer, StartValuesFollowTheRate) {
    auto n = init_level_normalizer(44100, 0);
    EXPECT_EQ(n.channels, 1);
    EXPECT_FLOAT_EQ(n.aUp, std::exp(-1.0f / (2.0f * 44100)));
    EXPECT_FLOAT_EQ(n.aDown, std::exp(-1.0f / (0.05f * 44100)));
    EXPECT_FLOAT_EQ(n.aRms, std::exp(-1.0f / (0.4f * 44100)));
    EXPECT_FLOAT_EQ(n.aRelease, std::exp(-1.0f / (0.1f * 44100)));
    auto zero_rate = init_level_normalizer(0, 2);
    EXPECT_FLOAT_EQ(zero_rate.aUp, std::exp(-1.0f / 2.0f));
}

}  // namespace
}  // namespace vl
