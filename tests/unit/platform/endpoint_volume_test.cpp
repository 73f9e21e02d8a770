#include <cmath>

#include <gtest/gtest.h>

#include "platform/endpoint_thread.hpp"
#include "platform/sim/sim_volume.hpp"
#include "platform/volume.hpp"

namespace vl {
namespace {

TEST(EndpointGain, UndoesTheAttenuationUpTo60Decibels) {
    struct Case {
        float scalar;
        float db;
        int hardware;
        float gain;
    } cases[] = {
        {0.5f, -10.5f, 0, std::pow(10.0f, 10.5f / 20.0f)},
        {0.5f, -10.5f, 1, 1.0f},
        {0.0f, -10.5f, 0, 1.0f},
        {-0.1f, -10.5f, 0, 1.0f},
        {0.01f, -96.0f, 0, 1000.0f},
        {1.0f, 0.0f, 0, 1.0f},
        {1.0f, 3.0f, 0, 1.0f},
        {0.2f, -INFINITY, 0, 1000.0f},
        {0.5f, -6.0f, kNoEndpoint, std::pow(10.0f, 6.0f / 20.0f)},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(endpoint_gain(c.scalar, c.db, c.hardware), c.gain) << c.scalar << " " << c.db << " " << c.hardware;
    }
}

TEST(ReadEndpointVolume, StoresTheScalarAndMuteOnlyWhenAllReadsSucceed) {
    EndpointVolumeCells cells;
    EXPECT_EQ(cells.volume(), std::nullopt);
    SimVolume half(SimVolume::Options{.volume = 0.5f, .muted = true, .db = -10.5f});
    auto info = default_endpoint_volume_info(half);
    ASSERT_TRUE(info.endpoint);
    EXPECT_EQ(info.hardware_flag, 0);
    EXPECT_FLOAT_EQ(read_endpoint_volume(*info.endpoint, info.hardware_flag, cells), std::pow(10.0f, 10.5f / 20.0f));
    EXPECT_EQ(cells.volume(), 0.5f);
    EXPECT_TRUE(cells.PC_MUTED.load());

    SimVolume hardware(SimVolume::Options{.volume = 1.5f, .db = -10.5f, .hardware = true});
    auto hw = default_endpoint_volume_info(hardware);
    EXPECT_EQ(hw.hardware_flag, 1);
    EXPECT_EQ(read_endpoint_volume(*hw.endpoint, hw.hardware_flag, cells), 1.0f);
    EXPECT_EQ(cells.volume(), 1.0f);  // clamped
    EXPECT_FALSE(cells.PC_MUTED.load());

    SimVolume unreadable(SimVolume::Options{.volume = 0.2f, .muted = true, .fail_read = true});
    auto failing = default_endpoint_volume_info(unreadable);
    EXPECT_EQ(read_endpoint_volume(*failing.endpoint, failing.hardware_flag, cells), 1.0f);
    EXPECT_EQ(cells.volume(), 1.0f);
    cells.clear_volume();
    EXPECT_EQ(cells.volume(), std::nullopt);
    EXPECT_FALSE(cells.PC_MUTED.load());  // not cleared with the volume, and not written by the failed read
}

TEST(ReadEndpointVolume, WithoutASoundServerThereIsNoEndpoint) {
    auto info = default_endpoint_volume_info(*EndpointVolumePort::unavailable());
    EXPECT_EQ(info.endpoint, nullptr);
    EXPECT_EQ(info.hardware_flag, kNoEndpoint);
    EXPECT_EQ(EndpointVolumePort::unavailable()->default_render_device_id(), std::nullopt);
    EXPECT_TRUE(com_init_mta());
    SimVolume sim;
    EXPECT_EQ(sim.default_render_device_id(), "sim-output");
}

TEST(SimVolumeKnobs, ReadsEveryKnobAndRefusesUnknownOnes) {
    auto options = SimVolume::options_from_knobs("volume=0.25; muted=1; db=-12; hw=true; fail=read,set");
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->volume, 0.25f);
    EXPECT_TRUE(options->muted);
    EXPECT_EQ(options->db, -12.0f);
    EXPECT_TRUE(options->hardware);
    EXPECT_TRUE(options->fail_read);
    EXPECT_TRUE(options->fail_set);
    auto defaults = SimVolume::options_from_knobs("fail=");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->volume, 0.5f);
    EXPECT_EQ(defaults->db, -6.02f);
    EXPECT_FALSE(defaults->fail_read || defaults->fail_set || defaults->muted || defaults->hardware);
    EXPECT_EQ(SimVolume::options_from_knobs("fail=write").error(), "VELMORA_SIM_VOLUME: knob fail: 'write' is not read or set");
    EXPECT_EQ(SimVolume::options_from_knobs("gain=2").error(), "VELMORA_SIM_VOLUME: unknown knob gain");
    EXPECT_FALSE(SimVolume::options_from_knobs("volume=loud"));
}

}  // namespace
}  // namespace vl
