#include "audio/audio_framer.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace vl {
namespace {

std::vector<std::uint8_t> le_bytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> out;
    for (std::int16_t s : samples) {
        out.push_back(static_cast<std::uint8_t>(s));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return out;
}

TEST(AudioFramer, FrameLengths) {
    struct Case {
        std::uint8_t ms;
        std::uint32_t rate;
        std::uint8_t channels;
        std::size_t want;
    };
    const Case cases[] = {
        {20, 48000, 2, 1920}, {40, 48000, 2, 3840}, {40, 48000, 1, 1920}, {10, 48000, 2, 960},
        {10, 44100, 2, 880},  // 44 samples per millisecond: 440 per channel
        {20, 8000, 1, 160},   {10, 999, 2, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(relay_frame_length(c.ms, c.rate, c.channels), c.want) << c.rate;
}

TEST(AudioFramer, MonoDownmixTruncatesTowardZeroAndDropsTheUnpaired) {
    AudioFramer framer(true, 1, 1000);  // one sample per millisecond
    // Pairs (3, 4) (-3, -4) (32767, 32767) (-32768, -32768) (1, -2), then one unpaired sample and an odd byte.
    auto bytes = le_bytes({3, 4, -3, -4, 32767, 32767, -32768, -32768, 1, -2, 99});
    bytes.push_back(0x7F);
    framer.append(bytes);
    EXPECT_EQ(framer.pending(), 5u);
    auto frame = framer.next_frame(5);
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::vector<std::int16_t>(frame->samples.begin(), frame->samples.end()),
              (std::vector<std::int16_t>{3, -3, 32767, -32768, 0}));
}

TEST(AudioFramer, WithoutDownmixEveryTwoBytesAreASample) {
    AudioFramer framer(false, 2, 1000);
    auto bytes = le_bytes({1, 2, 3});
    bytes.push_back(0x05);  // odd byte dropped
    framer.append(bytes);
    EXPECT_EQ(framer.pending(), 3u);
    EXPECT_FALSE(framer.next_frame(2));  // 4 samples needed
    framer.append(le_bytes({4}));
    auto frame = framer.next_frame(2);
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::vector<std::int16_t>(frame->samples.begin(), frame->samples.end()),
              (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(framer.pending(), 0u);
}

// Twelve all-zero frames and then sound: ten are sent (sequence 0 to 9),
// two are not, and the sound is sent with sequence 10 at timestamp 12 frames.
TEST(AudioFramer, SilenceGate) {
    constexpr std::size_t kFrame = 40;  // 20 ms at 1000 Hz stereo
    AudioFramer framer(false, 2, 1000);
    std::vector<std::int16_t> samples(12 * kFrame, 0);
    samples.resize(13 * kFrame, 0);
    samples[12 * kFrame + 7] = 5;
    framer.append(le_bytes(samples));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;
    while (auto frame = framer.next_frame(20)) sent.emplace_back(frame->sequence, frame->timestamp);
    ASSERT_EQ(sent.size(), 11u);
    for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(sent[i], std::make_pair(i, i * 20)) << i;
    EXPECT_EQ(sent[10], std::make_pair(10u, 12u * 20));
    // The sound reset the count: the next silence sends ten frames again.
    framer.append(le_bytes(std::vector<std::int16_t>(11 * kFrame, 0)));
    int more = 0;
    while (framer.next_frame(20)) ++more;
    EXPECT_EQ(more, 10);
    EXPECT_EQ(framer.timestamp(), 24u * 20);
}

TEST(AudioFramer, LostChunksDropPendingAndMoveTheTimestamp) {
    AudioFramer framer(false, 2, 48000);
    framer.append(le_bytes(std::vector<std::int16_t>(1000, 1)));
    auto frame = framer.next_frame(10);  // 960 samples
    ASSERT_TRUE(frame);
    EXPECT_EQ(framer.pending(), 40u);
    framer.skip_lost(3);
    EXPECT_EQ(framer.pending(), 0u);
    EXPECT_EQ(framer.timestamp(), 480u + 3 * 480);
    EXPECT_EQ(framer.sequence(), 1u);  // nothing sent during the gap
}

TEST(AudioFramer, AFrameLengthChangeAppliesToTheNextFrame) {
    AudioFramer framer(false, 1, 1000);
    framer.append(le_bytes(std::vector<std::int16_t>(100, 1)));
    ASSERT_EQ(framer.next_frame(20)->samples.size(), 20u);
    ASSERT_EQ(framer.next_frame(40)->samples.size(), 40u);
    EXPECT_EQ(framer.timestamp(), 60u);
    EXPECT_FALSE(framer.next_frame(0));
}


// Frames carry where they start in the capture, so that sessions can tell
// whose frames are the same; with the downmix a mono sample stands for four
// capture bytes. A loss restarts the count at the next chunk's place.
TEST(AudioFramer, FramesKnowTheirPlaceInTheCapture) {
    for (bool downmix : {false, true}) {
        std::uint8_t channels = downmix ? 1 : 2;
        AudioFramer framer(downmix, channels, 1000);  // 10 ms: 10 samples per channel
        std::vector<std::int16_t> chunk(2 * 6, 7);    // 6 ms of stereo: 24 bytes
        auto bytes = le_bytes(chunk);
        std::size_t frame_bytes = 10 * 2 * 2;
        EXPECT_EQ(framer.capture_bytes_needed(10), frame_bytes);
        std::vector<std::uint64_t> starts;
        for (std::uint64_t at = 1000; at < 1000 + 4 * bytes.size(); at += bytes.size()) {
            framer.append(bytes, at);
            while (auto frame = framer.next_frame(10)) starts.push_back(frame->position);
        }
        EXPECT_EQ(starts, (std::vector<std::uint64_t>{1000, 1040})) << downmix;
        EXPECT_EQ(framer.next_position(), 1080u);
        EXPECT_EQ(framer.capture_bytes_needed(10), 24u) << "16 of a frame's 40 bytes wait";
        framer.skip_lost(1);
        framer.append(bytes, 5000);
        EXPECT_EQ(framer.next_position(), 5000u);
    }
}

}  // namespace
}  // namespace vl
