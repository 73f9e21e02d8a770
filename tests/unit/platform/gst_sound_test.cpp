// The GStreamer sound port against a PulseAudio daemon of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/linux/gst_sound.hpp"
#include "platform/pulse_daemon.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

// A 16-bit stereo WAV file of a 440 Hz tone.
std::string tone_wav(double seconds) {
    constexpr std::uint32_t rate = 48000, channels = 2;
    auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::uint32_t data_size = frames * channels * 2;
    std::string out;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i)); };
    auto u16 = [&](std::uint16_t v) { out += static_cast<char>(v); out += static_cast<char>(v >> 8); };
    out += "RIFF";
    u32(36 + data_size);
    out += "WAVEfmt ";
    u32(16), u16(1), u16(channels), u32(rate), u32(rate * channels * 2), u16(channels * 2), u16(16);
    out += "data";
    u32(data_size);
    for (std::uint32_t i = 0; i < frames; ++i) {
        auto sample = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * i / rate));
        for (std::uint32_t c = 0; c < channels; ++c) u16(static_cast<std::uint16_t>(sample));
    }
    return out;
}

class GstSoundTest : public WithPulseDaemon {
protected:
    void SetUp() override {
        WithPulseDaemon::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setenv("PULSE_SERVER", daemon_.server().c_str(), 1);
        port_ = GstSound::create_if_available();
        ASSERT_TRUE(port_) << "GStreamer has no playbin";
    }
    void TearDown() override { unsetenv("PULSE_SERVER"); }

    std::string file(const std::string& name, std::string_view contents) {
        auto path = dir_.path() / name;
        EXPECT_TRUE(write_file_in_place(path, contents));
        return path.string();
    }

    TempDir dir_;
    std::unique_ptr<GstSound> port_;
};

TEST_F(GstSoundTest, OpensPlaysToTheEndAndCloses) {
    std::string tone = file("tone.wav", tone_wav(0.3));
    ASSERT_EQ(port_->open("velmora1", tone), 0u);
    EXPECT_EQ(port_->play_wait("velmora1"), 0u);
    EXPECT_EQ(port_->close("velmora1"), 0u);
    EXPECT_EQ(port_->close("velmora1"), 5u);
    EXPECT_EQ(port_->play_wait("velmora2"), 5u);
}

TEST_F(GstSoundTest, FilesThatCannotBeOpenedGiveStableCodes) {
    struct Case {
        std::string path;
        std::uint32_t code;
    } cases[] = {
        {file("noise.mp3", std::string(4096, '\x5a')), 405},  // not of a type that plays
        {(dir_.path() / "missing.wav").string(), 303},
    };
    for (const auto& c : cases) EXPECT_EQ(port_->open("velmora9", c.path), c.code) << c.path;
    EXPECT_EQ(port_->close("velmora9"), 5u);  // nothing stayed open
}

}  // namespace
}  // namespace vl
