// The capture thread over the simulated capture and volume ports.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "audio/capture_hub.hpp"
#include "capture_chunk_collector.hpp"
#include "platform/sim/sim_capture.hpp"
#include "platform/sim/sim_volume.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

constexpr double kToneDbfs = -20;
const double kTonePeak = std::pow(10.0, kToneDbfs / 20) * 32767;

SimCapture::Options capture_options(std::string_view knobs) {
    auto options = SimCapture::options_from_knobs(knobs);
    EXPECT_TRUE(options) << options.error();
    return options.value_or(SimCapture::Options{});
}

// One capture over simulated ports; normalisation off unless a test turns it on.
struct SimCaptureRig {
    explicit SimCaptureRig(std::string_view capture_knobs, SimVolume::Options volume_options = {.db = 0.0f})
        : capture(capture_options(capture_knobs)), volume(volume_options), state(&capture, &volume, cells, flags) {
        flags.set_audio_normalize(false);
    }
    ~SimCaptureRig() {
        if (generation) release_capture_hub(state, *generation);
        EXPECT_TRUE(state.wait_for_threads(5s));
    }

    std::expected<CaptureSubscription, std::string> start() {
        auto sub = start_capture_hub(state, collector.waker());
        if (sub) generation = sub->generation;
        return sub;
    }

    SimCapture capture;
    SimVolume volume;
    EndpointVolumeCells cells;
    CoreFlags flags;
    CaptureState state;
    ChunkCollector collector;
    std::optional<std::uint64_t> generation;
};

TEST(CaptureThreadSim, ProcessLoopbackDeliversTenMillisecondChunksOfTheTone) {
    SimCaptureRig rig("mode=process;tone=1000;dbfs=-20");
    auto sub = rig.start();
    ASSERT_TRUE(sub) << sub.error();
    EXPECT_EQ(sub->sampleRate, 48000u);
    EXPECT_EQ(sub->channels, 2);
    rig.collector.collect(sub->receiver, 30, 5s);
    ASSERT_EQ(rig.collector.chunks.size(), 30u);
    for (const auto& chunk : rig.collector.chunks) EXPECT_EQ(chunk.size(), 480u * 4);
    auto left = channel_of(rig.collector.samples(), 0, 2);
    EXPECT_NEAR(frequency_of(left, 48000), 1000, 5);
    EXPECT_NEAR(peak_of(left), kTonePeak, kTonePeak * 0.01);
    EXPECT_EQ(rig.cells.volume(), 0.5f);  // read while it runs

    release_capture_hub(rig.state, *std::exchange(rig.generation, std::nullopt));
    ASSERT_TRUE(rig.state.wait_for_threads(5s));
    EXPECT_FALSE(rig.cells.volume());  // let go of with the capture
}

TEST(CaptureThreadSim, NormalisationRaisesAQuietTone) {
    SimCaptureRig rig("mode=process;dbfs=-40");
    rig.flags.set_audio_normalize(true);
    auto sub = rig.start();
    ASSERT_TRUE(sub);
    rig.collector.collect(sub->receiver, 100, 5s);
    ASSERT_EQ(rig.collector.chunks.size(), 100u);
    auto samples = rig.collector.samples();
    std::vector<std::int16_t> last_chunk(samples.end() - 960, samples.end());
    // After a second the gain is well above 2 (the normaliser's own tests pin the curve).
    EXPECT_GT(peak_of(channel_of(last_chunk, 0, 2)), 2 * std::pow(10.0, -2.0) * 32767);
}

TEST(CaptureThreadSim, DeviceLoopbackTakesEveryAcceptedFormatToTwoChannelsOfSixteenBits) {
    for (const char* format : {"s16", "s32", "u8", "u16", "f32", "f64"}) {
        SCOPED_TRACE(format);
        SimCaptureRig rig(std::string("mode=device;rate=44100;channels=6;tone=441;format=") + format);
        auto sub = rig.start();
        ASSERT_TRUE(sub) << sub.error();
        EXPECT_EQ(sub->sampleRate, 44100u);
        EXPECT_EQ(sub->channels, 2);
        rig.collector.collect(sub->receiver, 10, 5s);
        ASSERT_EQ(rig.collector.chunks.size(), 10u);
        EXPECT_EQ(rig.collector.chunks[0].size(), 441u * 4);
        auto samples = rig.collector.samples();
        for (std::size_t c = 0; c < 2; ++c) {
            auto x = channel_of(samples, c, 2);
            EXPECT_NEAR(frequency_of(x, 44100), 441, 3);
            EXPECT_NEAR(peak_of(x), kTonePeak, kTonePeak * 0.03);
            EXPECT_NEAR(mean_of(x), 0, 300);  // the constant third to sixth channels were dropped
        }
    }
}

TEST(CaptureThreadSim, LoopbackGainUndoesTheMasterVolumeOnlyWhereTheRecordingCarriesIt) {
    struct Case {
        const char* knobs;
        SimVolume::Options volume;
        float gain;
    };
    const Case cases[] = {
        {"mode=device;after_volume=1", {.volume = 0.5f, .db = -6.0206f}, 2.0f},
        {"mode=device;after_volume=0", {.volume = 0.5f, .db = -6.0206f}, 1.0f},
        {"mode=device;after_volume=1", {.volume = 0.5f, .db = -6.0206f, .hardware = true}, 1.0f},
        {"mode=device;after_volume=1", {.volume = 0.0f, .db = -60.0f}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knobs);
        SimCaptureRig rig(c.knobs, c.volume);
        auto sub = rig.start();
        ASSERT_TRUE(sub);
        EXPECT_NEAR(rig.state.LOOPBACK_GAIN.load(), c.gain, 0.001);
        rig.collector.collect(sub->receiver, 20, 5s);
        auto samples = rig.collector.samples();
        ASSERT_GT(samples.size(), 960u);
        std::vector<std::int16_t> late(samples.end() - 960, samples.end());
        EXPECT_NEAR(peak_of(channel_of(late, 0, 2)), kTonePeak * c.gain, kTonePeak * c.gain * 0.02);
        release_capture_hub(rig.state, *std::exchange(rig.generation, std::nullopt));
        ASSERT_TRUE(rig.state.wait_for_threads(5s));
        EXPECT_EQ(rig.state.LOOPBACK_GAIN.load(), 1.0f);
    }
}

TEST(CaptureThreadSim, StartFailuresReachTheStartingSession) {
    struct Case {
        const char* knobs;
        std::string error;
    };
    const Case cases[] = {
        {"mode=none", "natv.audioNoOutput|"},
        {"mode=device;format=i24", "natv.audioCapture|unsupported sample format i24"},
        {"mode=device;format=u32", "natv.audioCapture|unsupported sample format u32"},
        {"mode=device;fail=config", "natv.audioCapture|the simulated device has no configuration"},
        {"mode=device;fail=build", "natv.audioCapture|the simulated device refused the stream"},
        {"mode=device;fail=play", "natv.audioCapture|the simulated device refused to start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knobs);
        SimCaptureRig rig(c.knobs);
        testing::internal::CaptureStderr();
        auto sub = rig.start();
        std::string log = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(sub);
        EXPECT_EQ(sub.error(), c.error);
        EXPECT_NE(log.find("[audio] process loopback unavailable (the simulated system has no process loopback), "
                           "using device loopback\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(audio_subscriber_count(rig.state), 0u);
        ASSERT_TRUE(rig.state.wait_for_threads(5s));
        EXPECT_FALSE(rig.cells.volume());
    }
}

TEST(CaptureThreadSim, WithoutASoundServerAStartFindsNoOutput) {
    EndpointVolumeCells cells;
    CoreFlags flags;
    CaptureState state(nullptr, nullptr, cells, flags);
    auto sub = start_capture_hub(state, {});
    ASSERT_FALSE(sub);
    EXPECT_EQ(sub.error(), "natv.audioNoOutput|");
}

TEST(CaptureThreadSim, StreamErrorsStopTheCaptureExceptUnderrunsAndRefusedRealTime) {
    struct Case {
        const char* knobs;
        bool stops;
    };
    for (Case c : {Case{"mode=device;error=xrun;error_after=2", false},
                   Case{"mode=device;error=realtime_refused;error_after=2", false},
                   Case{"mode=device;error=device_not_available;error_after=2", true},
                   Case{"mode=device;error=rerouted;error_after=2", true},
                   Case{"mode=process;error=other;error_after=3", true}}) {
        SCOPED_TRACE(c.knobs);
        SimCaptureRig rig(c.knobs);
        auto sub = rig.start();
        ASSERT_TRUE(sub);
        rig.collector.collect(sub->receiver, 20, 5s);
        EXPECT_EQ(rig.collector.closed, c.stops);
        if (c.stops) {
            // The stream thread goes on delivering until the capture thread
            // has seen the error, so how many chunks come first depends on
            // scheduling: it only has to end well before the twentieth.
            EXPECT_LT(rig.collector.chunks.size(), 20u);
            EXPECT_EQ(audio_subscriber_count(rig.state), 0u);
        } else {
            EXPECT_EQ(rig.collector.chunks.size(), 20u);
            EXPECT_EQ(rig.state.capture_errors.counted(), 1u);
        }
    }
}

TEST(CaptureThreadSim, SilentPacketsMakeNoChunksAndDiscontinuitiesAreCounted) {
    SimCaptureRig rig("mode=process;signal=silent;discontinuity_every=1");
    auto sub = rig.start();
    ASSERT_TRUE(sub);
    // Each packet is a discontinuity (and the monitor sees as many): wait
    // until twenty packets have gone by.
    for (int i = 0; i < 500 && rig.state.capture_errors.counted() < 20; ++i) {
        rig.collector.collect(sub->receiver, 1, 10ms);
    }
    EXPECT_GE(rig.state.capture_errors.counted(), 20u);
    EXPECT_TRUE(rig.collector.chunks.empty());
}

TEST(CaptureThreadSim, KnobsAreCheckedAndNamed) {
    struct Case {
        const char* knobs;
        std::string error;
    };
    const Case cases[] = {
        {"mode=loud", "VELMORA_SIM_CAPTURE: knob mode: 'loud' is not process, device or none"},
        {"format=s24", "VELMORA_SIM_CAPTURE: knob format: 's24' is not a sample format"},
        {"error=boom", "VELMORA_SIM_CAPTURE: knob error: 'boom' is not a stream error kind"},
        {"fail=now", "VELMORA_SIM_CAPTURE: knob fail: 'now' is not config, build or play"},
        {"channels=0", "VELMORA_SIM_CAPTURE: knob channels: out of range"},
    };
    for (const auto& c : cases) {
        auto got = SimCapture::options_from_knobs(c.knobs);
        ASSERT_FALSE(got) << c.knobs;
        EXPECT_EQ(got.error(), c.error);
    }
    auto fine = SimCapture::options_from_knobs("mode=device;format=f64;rate=44100;channels=6;error=xrun;error_after=5");
    ASSERT_TRUE(fine) << fine.error();
    EXPECT_EQ(fine->format, SampleFormat::f64);
    EXPECT_EQ(fine->error, StreamErrorKind::xrun);
}

}  // namespace
}  // namespace vl
