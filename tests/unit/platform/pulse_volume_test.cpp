// The PulseAudio backend against a real server (pulse_daemon.hpp).
#include <cmath>

#include <gtest/gtest.h>

#include "platform/linux/pulse_volume.hpp"
#include "platform/pulse_daemon.hpp"

namespace vl {
namespace {

using PulseVolumeTest = WithPulseDaemon;

TEST_F(PulseVolumeTest, SetsAndReadsTheDefaultSink) {
    auto port = PulseVolume::connect(daemon_.server());
    ASSERT_TRUE(port);
    EXPECT_EQ(port->default_render_device_id(), kTestSink);
    auto endpoint = port->default_endpoint_volume();
    ASSERT_TRUE(endpoint) << endpoint.error();
    ASSERT_TRUE((*endpoint)->set_master_level_scalar(0.3f));
    EXPECT_NE(daemon_.pactl({"get-sink-volume", kTestSink}).find("/  30% /"), std::string::npos)
        << daemon_.pactl({"get-sink-volume", kTestSink});

    daemon_.pactl({"set-sink-volume", kTestSink, "45%"});
    daemon_.pactl({"set-sink-mute", kTestSink, "1"});
    EXPECT_NEAR(*(*endpoint)->master_level_scalar(), 0.45f, 0.0001f);
    EXPECT_EQ((*endpoint)->mute(), true);
    EXPECT_NEAR(*(*endpoint)->master_level_db(), 20.0f * std::log10(0.45f * 0.45f * 0.45f), 0.01f);
    EXPECT_EQ((*endpoint)->hardware_volume(), false);  // a null sink's volume is software
    EXPECT_EQ(default_endpoint_volume_info(*port).hardware_flag, 0);
}

// Without a server every use fails as with no output device, and the
// warning is logged once, not on every try.
TEST(PulseVolume, WithoutAServerTheVolumeIsUnavailableAndSaysSoOnce) {
    TempDir dir;
    std::string server = "unix:" + (dir.path() / "missing").string();
    testing::internal::CaptureStderr();
    auto port = PulseVolume::connect(server);
    EXPECT_FALSE(port->default_endpoint_volume());
    EXPECT_EQ(port->default_render_device_id(), std::nullopt);
    std::string logged = testing::internal::GetCapturedStderr();
    auto first = logged.find("[volume] master volume is unavailable: ");
    EXPECT_NE(first, std::string::npos) << logged;
    EXPECT_EQ(logged.find("[volume] master volume is unavailable: ", first + 1), std::string::npos) << logged;
}

}  // namespace
}  // namespace vl
