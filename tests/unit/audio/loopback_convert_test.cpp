#include "audio/loopback_convert.hpp"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace vl {
namespace {

template <class T>
std::vector<std::uint8_t> bytes_of(std::initializer_list<T> values) {
    std::vector<std::uint8_t> out(values.size() * sizeof(T));
    std::size_t at = 0;
    for (T v : values) {
        std::memcpy(out.data() + at, &v, sizeof v);
        at += sizeof v;
    }
    return out;
}

std::vector<std::int16_t> samples_of(const std::string& chunk) {
    std::vector<std::int16_t> out(chunk.size() / 2);
    std::memcpy(out.data(), chunk.data(), out.size() * 2);
    return out;
}

std::vector<std::int16_t> convert_mono(SampleFormat format, const std::vector<std::uint8_t>& in, float target,
                                       float last = 1.0f) {
    std::string out;
    EXPECT_TRUE(convert_loopback_buffer(format, in, 1, 1, target, last, out));
    EXPECT_EQ(last, target);
    return samples_of(out);
}

TEST(LoopbackConvert, EachAcceptedFormatAtUnityGain) {
    struct Case {
        const char* name;
        SampleFormat format;
        std::vector<std::uint8_t> in;
        std::vector<std::int16_t> want;
    };
    const Case cases[] = {
        {"i16", SampleFormat::i16, bytes_of<std::int16_t>({-32768, -1, 0, 1, 32767}), {-32768, -1, 0, 1, 32767}},
        {"i32 keeps the upper half", SampleFormat::i32,
         bytes_of<std::int32_t>({0x7FFFFFFF, INT32_MIN, 0x0000FFFF, -1, 0x12345678}), {32767, -32768, 0, -1, 0x1234}},
        {"u8 around 128", SampleFormat::u8, {128, 0, 255, 129}, {0, -32768, 32512, 256}},
        {"u16 around 32768", SampleFormat::u16, bytes_of<std::uint16_t>({32768, 0, 65535, 32769}), {0, -32768, 32767, 1}},
        {"f32 clamped and truncated", SampleFormat::f32, bytes_of<float>({1.0f, -1.0f, 1.5f, -2.0f, 0.5f, -0.00001f, 0.99999f}),
         {32767, -32768, 32767, -32768, 16384, 0, 32767}},
        {"f64 likewise", SampleFormat::f64, bytes_of<double>({1.0, -1.0, 0.25, -0.5, 3.0, 1e-6}),
         {32767, -32768, 8192, -16384, 32767, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert_mono(c.format, c.in, 1.0f), c.want);
    }
}

TEST(LoopbackConvert, EachAcceptedFormatThroughTheFloatPath) {
    // A steady gain of 0.5 (target and last equal, so every frame gets it).
    struct Case {
        const char* name;
        SampleFormat format;
        std::vector<std::uint8_t> in;
        std::vector<std::int16_t> want;
    };
    const Case cases[] = {
        {"i16", SampleFormat::i16, bytes_of<std::int16_t>({-32768, 32767, 3}), {-16384, 16383, 1}},
        {"i32", SampleFormat::i32, bytes_of<std::int32_t>({INT32_MIN, 0x7FFFFFFF}), {-16384, 16384}},
        {"u8", SampleFormat::u8, {0, 255, 128}, {-16384, 16256, 0}},
        {"u16", SampleFormat::u16, bytes_of<std::uint16_t>({0, 65535}), {-16384, 16383}},
        {"f32", SampleFormat::f32, bytes_of<float>({4.0f, -1.0f, 0.1f}), {32767, -16384, 1638}},
        {"f64 rounded to float", SampleFormat::f64, bytes_of<double>({-4.0, 0.1}), {-32768, 1638}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert_mono(c.format, c.in, 0.5f, 0.5f), c.want);
    }
}

TEST(LoopbackConvert, GainRampsLinearlyAcrossTheBufferAndEndsOnTheTarget) {
    std::vector<std::int16_t> flat(480, 8192);
    std::vector<std::uint8_t> in(flat.size() * 2);
    std::memcpy(in.data(), flat.data(), in.size());
    float last = 1.0f;
    std::string out;
    ASSERT_TRUE(convert_loopback_buffer(SampleFormat::i16, in, 1, 1, 2.0f, last, out));
    auto got = samples_of(out);
    ASSERT_EQ(got.size(), 480u);
    for (std::size_t k = 1; k <= 480; ++k) {
        double want = 8192.0 * (1.0 + static_cast<double>(k) / 480.0);
        EXPECT_NEAR(got[k - 1], want, 1.5) << "frame " << k;  // truncated, float steps
    }
    EXPECT_NEAR(got.back(), 16384, 1);
    EXPECT_EQ(last, 2.0f);
    // The next buffer at the same target is scaled evenly.
    ASSERT_TRUE(convert_loopback_buffer(SampleFormat::i16, in, 1, 1, 2.0f, last, out));
    for (auto s : samples_of(out)) ASSERT_EQ(s, 16384);
}

TEST(LoopbackConvert, RampDownFromARaisedGainBackToUnity) {
    auto in = bytes_of<float>({0.25f, 0.25f, 0.25f, 0.25f});
    float last = 3.0f;
    std::string out;
    ASSERT_TRUE(convert_loopback_buffer(SampleFormat::f32, in, 1, 1, 1.0f, last, out));
    // Frames get 2.5, 2.0, 1.5, 1.0.
    EXPECT_EQ(samples_of(out), (std::vector<std::int16_t>{20480, 16384, 12288, 8192}));
    EXPECT_EQ(last, 1.0f);
}

TEST(LoopbackConvert, KeepsTheFirstTwoChannelsAndWholeFramesOnly) {
    // Three frames of six f32 channels plus half a frame.
    std::vector<float> in;
    for (int f = 0; f < 3; ++f) {
        for (int c = 0; c < 6; ++c) in.push_back(static_cast<float>(c + 1) / 8.0f * (f % 2 ? -1.0f : 1.0f));
    }
    for (int c = 0; c < 3; ++c) in.push_back(0.9f);
    std::vector<std::uint8_t> bytes(in.size() * 4);
    std::memcpy(bytes.data(), in.data(), bytes.size());
    float last = 1.0f;
    std::string out;
    ASSERT_TRUE(convert_loopback_buffer(SampleFormat::f32, bytes, 6, 2, 1.0f, last, out));
    EXPECT_EQ(samples_of(out), (std::vector<std::int16_t>{4096, 8192, -4096, -8192, 4096, 8192}));
}

TEST(LoopbackConvert, RefusesTheFormatsItDoesNotAccept) {
    for (SampleFormat f : {SampleFormat::i8, SampleFormat::i24, SampleFormat::i64, SampleFormat::u24, SampleFormat::u32,
                           SampleFormat::u64}) {
        SCOPED_TRACE(sample_format_name(f));
        EXPECT_FALSE(loopback_format_accepted(f));
        float last = 1.0f;
        std::string out;
        EXPECT_FALSE(convert_loopback_buffer(f, std::vector<std::uint8_t>(16), 1, 1, 1.0f, last, out));
    }
    for (SampleFormat f : {SampleFormat::i16, SampleFormat::i32, SampleFormat::u8, SampleFormat::u16, SampleFormat::f32,
                           SampleFormat::f64}) {
        EXPECT_TRUE(loopback_format_accepted(f)) << sample_format_name(f);
    }
}

}  // namespace
}  // namespace vl
