// Volume buttons against a real PulseAudio server (platform/pulse_daemon.hpp).
#include <gtest/gtest.h>

#include "test_app.hpp"
#include "actions/action_runner.hpp"
#include "actions/master_volume.hpp"
#include "platform/linux/pulse_volume.hpp"
#include "platform/pulse_daemon.hpp"

namespace vl {
namespace {

using MasterVolumePulseTest = WithPulseDaemon;

TEST_F(MasterVolumePulseTest, AVolumeButtonSetsTheSinkAndTheReadFollowsIt) {
    auto port = PulseVolume::connect(daemon_.server());
    ASSERT_TRUE(port);
    TestApp app({.other_volume = port.get()});
    auto slider = test_button("vol", "media");
    slider.media_action = "set_volume";
    slider.command_value = "40";
    ASSERT_TRUE(app.run(run_button_action(app.app, slider)));
    EXPECT_NE(daemon_.pactl({"get-sink-volume", kTestSink}).find("/  40% /"), std::string::npos);
    EXPECT_EQ(app.pad_messages(), std::vector<std::string>{R"({"type":"master_volume","payload":{"volume":0.4000000059604645}})"});

    daemon_.pactl({"set-sink-volume", kTestSink, "65%"});
    auto level = read_master_volume(*port);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level, 0.65f, 0.0001f);
    daemon_.pactl({"set-sink-volume", kTestSink, "130%"});
    EXPECT_EQ(read_master_volume(*port), 1.0f);  // above the nominal volume reads as full
}

}  // namespace
}  // namespace vl
