#include "audio/opus_preset.hpp"

#include <vector>

#include <gtest/gtest.h>
#include <opus/opus.h>

#include "audio/audio_framer.hpp"
#include "audio/opus_encoder.hpp"

namespace vl {
namespace {

TEST(OpusPreset, TableStereoAndMono) {
    struct Case {
        bool mono;
        std::uint8_t level;
        OpusPreset want;
    };
    const Case cases[] = {
        {false, 0, {128000, 2, 20}}, {false, 1, {96000, 2, 20}}, {false, 2, {64000, 2, 20}},
        {false, 3, {28000, 1, 40}},  {false, 4, {28000, 1, 40}}, {false, 255, {28000, 1, 40}},
        {true, 0, {76800, 1, 20}},   {true, 1, {57600, 1, 20}},  {true, 2, {38400, 1, 20}},
        {true, 3, {28000, 1, 40}},   {true, 9, {28000, 1, 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opus_preset(c.mono, c.level), c.want) << "mono " << c.mono << " level " << int(c.level);
    }
}

TEST(OpusPreset, SettingsRequestsInOrder) {
    struct Case {
        const char* name;
        OpusPreset preset;
        std::uint8_t encoder_channels;
        std::uint8_t loss;
        std::array<OpusControl, 4> want;
    };
    const Case cases[] = {
        {"stereo level 0, no loss", opus_preset(false, 0), 2, 0,
         {{{4002, 128000}, {4022, -1000}, {4012, 0}, {4014, 0}}}},
        {"stereo encoder at level 3 is forced to mono", opus_preset(false, 3), 2, 0,
         {{{4002, 28000}, {4022, 1}, {4012, 0}, {4014, 0}}}},
        {"mono encoder at level 3 stays automatic", opus_preset(true, 3), 1, 0,
         {{{4002, 28000}, {4022, -1000}, {4012, 0}, {4014, 0}}}},
        {"1 % loss turns error correction on", opus_preset(false, 1), 2, 1,
         {{{4002, 96000}, {4022, -1000}, {4012, 1}, {4014, 1}}}},
        {"60 % loss asks for 30 %", opus_preset(true, 0), 1, 60,
         {{{4002, 76800}, {4022, -1000}, {4012, 1}, {4014, 30}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(opus_settings_requests(c.preset, c.encoder_channels, c.loss), c.want) << c.name;
}

TEST(OpusPreset, PcmSetting) {
    EXPECT_EQ(pcm_preset(48000, 2), (OpusPreset{1536000, 2, 10}));
    EXPECT_EQ(pcm_preset(44100, 1), (OpusPreset{705600, 1, 10}));
}

// The encoder takes the settings: a stereo encoder at level 3 with 40 ms
// frames produces mono packets within the packet limit, which libopus
// itself decodes back to the frame's length.
TEST(OpusEncoder, LevelThreeOnAStereoStreamIsMonoFortyMilliseconds) {
    auto encoder = RelayOpusEncoder::create(48000, 2);
    ASSERT_TRUE(encoder);
    OpusPreset preset = opus_preset(false, 3);
    encoder->apply_opus_settings(preset, 0);
    std::size_t length = relay_frame_length(preset.frameMs, 48000, 2);
    EXPECT_EQ(length, 3840u);  // 40 ms, 1920 samples per channel
    std::vector<std::int16_t> frame(length);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::int16_t>((i / 2 % 48) * 400 - 9600);
    std::vector<std::uint8_t> packet(1200);
    auto size = encoder->encode(frame, packet);
    ASSERT_TRUE(size) << size.error();
    ASSERT_GT(*size, 0u);
    EXPECT_EQ(opus_packet_get_nb_channels(packet.data()), 1);
    EXPECT_EQ(opus_packet_get_samples_per_frame(packet.data(), 48000) *
                  opus_packet_get_nb_frames(packet.data(), static_cast<opus_int32>(*size)),
              1920);
}

TEST(OpusEncoder, CreationAndEncodeFailuresAreReported) {
    auto bad_rate = RelayOpusEncoder::create(44100, 2);
    ASSERT_FALSE(bad_rate);
    EXPECT_EQ(bad_rate.error(), "opus_encoder_create failed (-1)");
    auto encoder = RelayOpusEncoder::create(48000, 1);
    ASSERT_TRUE(encoder);
    std::vector<std::int16_t> odd(7);  // not a frame duration Opus knows
    std::vector<std::uint8_t> packet(1200);
    auto size = encoder->encode(odd, packet);
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error(), "opus_encode failed (-1)");
}

}  // namespace
}  // namespace vl
