// Capture through the real PulseAudio backend, against a daemon of the
// test's own. The unit test process stands for the companion: a player it
// starts as its own child is "the companion's own sound", and a player that
// it starts detached (its parent gone before it connects, so that it belongs
// to no process of ours) stands for another program on the PC.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/pulse_daemon.hpp"
#include "audio/capture_hub.hpp"
#include "capture_chunk_collector.hpp"
#include "platform/linux/pulse_capture.hpp"
#include "platform/linux/pulse_volume.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

constexpr double kOutsideHz = 1000;
constexpr double kOwnHz = 440;
constexpr double kPeak = 0.25;  // -12 dBFS

// The amplitude of the `hz` component of x (a single-bin DFT).
double tone_amplitude(const std::vector<double>& x, double rate, double hz) {
    std::complex<double> sum = 0;
    for (std::size_t n = 0; n < x.size(); ++n) sum += x[n] * std::polar(1.0, -2 * std::numbers::pi * hz * n / rate);
    return 2 * std::abs(sum) / static_cast<double>(x.size());
}

std::string raw_tone(double hz, double seconds) {
    std::string out;
    auto frames = static_cast<std::size_t>(seconds * 48000);
    for (std::size_t f = 0; f < frames; ++f) {
        auto s = static_cast<std::int16_t>(std::lround(kPeak * 32767 * std::sin(2 * std::numbers::pi * hz * f / 48000)));
        for (int c = 0; c < 2; ++c) {
            out.push_back(static_cast<char>(s & 0xFF));
            out.push_back(static_cast<char>((s >> 8) & 0xFF));
        }
    }
    return out;
}

// Starts pacat playing `file`; with `detached` the player's parent is gone
// before it starts, so it is outside this process's tree. Its pid.
pid_t start_player(const PulseDaemon& daemon, const std::filesystem::path& file, bool detached,
                   const std::filesystem::path& home) {
    std::vector<std::string> args = {"/usr/bin/pacat", "--playback", "--raw", "--format=s16le", "--rate=48000",
                                     "--channels=2", "--server=" + daemon.server(), file.string()};
    std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        pid_t middle = getpid();
        if (detached && fork() != 0) _exit(0);
        pid_t self = getpid();
        (void)!write(fds[1], &self, sizeof self);
        close(fds[1]);
        timespec pause{0, 1000000};
        while (detached && getppid() == middle) nanosleep(&pause, nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    pid_t player = -1;
    if (read(fds[0], &player, sizeof player) != sizeof player) player = -1;
    close(fds[0]);
    if (detached) waitpid(child, nullptr, 0);
    return player;
}

// Everything but process loopback, which it refuses: device loopback of the same server.
class DeviceOnly final : public CapturePort {
public:
    explicit DeviceOnly(CapturePort& real) : real_(real) {}
    std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_process_loopback() override {
        return std::unexpected("refused for the test");
    }
    std::unique_ptr<OutputDevice> default_output_device() override { return real_.default_output_device(); }
    std::unique_ptr<OutputMonitor> open_output_monitor() override { return real_.open_output_monitor(); }

private:
    CapturePort& real_;
};

class CapturePulseTest : public WithPulseDaemon {
protected:
    void SetUp() override {
        WithPulseDaemon::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(write_file_in_place(files_.path() / "outside.raw", raw_tone(kOutsideHz, 30)));
        ASSERT_TRUE(write_file_in_place(files_.path() / "own.raw", raw_tone(kOwnHz, 30)));
        players_.push_back(start_player(daemon_, files_.path() / "outside.raw", true, files_.path()));
        players_.push_back(start_player(daemon_, files_.path() / "own.raw", false, files_.path()));
        for (int i = 0; i < 250 && sink_inputs() < 2; ++i) std::this_thread::sleep_for(20ms);
        ASSERT_EQ(sink_inputs(), 2) << "the players did not start";
    }
    void TearDown() override {
        for (pid_t p : players_) {
            if (p > 0) kill(p, SIGTERM);
        }
        for (pid_t p : players_) {
            if (p > 0) waitpid(p, nullptr, 0);  // the own player; the detached one is not our child
        }
    }

    int sink_inputs() const {
        std::string out = daemon_.pactl({"list", "short", "sink-inputs"});
        return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    }

    struct Captured {
        std::uint32_t sample_rate = 0;
        std::uint16_t channels = 0;
        ChunkCollector collector;
        float gain = 1.0f;
    };

    // Half a second of capture through `port`, after a settling tenth of a second.
    std::unique_ptr<Captured> capture(CapturePort& port) {
        PulseVolume volume(daemon_.server());
        EndpointVolumeCells cells;
        CoreFlags flags;
        flags.set_audio_normalize(false);
        CaptureState state(&port, &volume, cells, flags);
        auto captured = std::make_unique<Captured>();
        auto sub = start_capture_hub(state, captured->collector.waker());
        EXPECT_TRUE(sub) << sub.error();
        if (!sub) return nullptr;
        captured->collector.collect(sub->receiver, 10, 5s);
        captured->collector.chunks.clear();
        captured->collector.collect(sub->receiver, 50, 5s);
        captured->gain = state.LOOPBACK_GAIN.load();
        release_capture_hub(state, sub->generation);
        EXPECT_TRUE(state.wait_for_threads(5s));
        captured->sample_rate = sub->sampleRate;
        captured->channels = sub->channels;
        return captured;
    }

    TempDir files_;
    std::vector<pid_t> players_;
};

TEST_F(CapturePulseTest, ProcessLoopbackHearsOtherProgramsButNotOurOwn) {
    PulseCapture port(daemon_.server());
    auto got = capture(port);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->sample_rate, 48000u);
    EXPECT_EQ(got->channels, 2);
    ASSERT_EQ(got->collector.chunks.size(), 50u);
    for (const auto& chunk : got->collector.chunks) ASSERT_EQ(chunk.size(), 480u * 4) << "10 ms chunks";
    auto left = channel_of(got->collector.samples(), 0, 2);
    EXPECT_NEAR(frequency_of(left, 48000), kOutsideHz, 5);
    EXPECT_NEAR(tone_amplitude(left, 48000, kOutsideHz), kPeak * 32767, kPeak * 32767 * 0.05);
    EXPECT_LT(tone_amplitude(left, 48000, kOwnHz), kPeak * 32767 * 0.01) << "our own sound was captured";
}

TEST_F(CapturePulseTest, DeviceLoopbackHearsEverythingAtTheSinksRate) {
    PulseCapture real(daemon_.server());
    DeviceOnly port(real);
    auto sink_rate = real.default_output_device()->default_output_config()->sample_rate;
    auto got = capture(port);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->sample_rate, sink_rate);
    EXPECT_EQ(got->channels, 2);
    ASSERT_EQ(got->collector.chunks.size(), 50u);
    auto left = channel_of(got->collector.samples(), 0, 2);
    EXPECT_NEAR(tone_amplitude(left, sink_rate, kOutsideHz), kPeak * 32767, kPeak * 32767 * 0.05);
    EXPECT_NEAR(tone_amplitude(left, sink_rate, kOwnHz), kPeak * 32767, kPeak * 32767 * 0.05);
}

TEST_F(CapturePulseTest, TheSinkMonitorCarriesTheMasterVolumeAndTheLoopbackGainUndoesIt) {
    daemon_.pactl({"set-sink-volume", kTestSink, "50%"});
    PulseCapture real(daemon_.server());
    auto device = real.default_output_device();
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->records_after_master_volume());

    // What the monitor itself records: both tones scaled by the volume (50 % is 0.125 in amplitude).
    auto format = device->default_output_config();
    ASSERT_TRUE(format);
    ASSERT_EQ(format->format, SampleFormat::i16);
    std::mutex lock;
    std::condition_variable enough;
    std::vector<double> raw;
    auto stream = device->build_input_stream(
        {format->sample_rate, format->channels, format->sample_rate / 5},
        {[&](std::span<const std::uint8_t> bytes) {
             std::lock_guard guard(lock);
             for (std::size_t at = 0; at + 1 < bytes.size(); at += 2 * format->channels) {
                 raw.push_back(static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)));
             }
             enough.notify_all();
         },
         [](const StreamError&) {}});
    ASSERT_TRUE(stream);
    ASSERT_TRUE((*stream)->play());
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(enough.wait_for(guard, 5s, [&] { return raw.size() >= format->sample_rate; }));
    }
    stream->reset();
    std::vector<double> late(raw.end() - format->sample_rate / 2, raw.end());
    EXPECT_NEAR(tone_amplitude(late, format->sample_rate, kOutsideHz), kPeak * 32767 * 0.125, kPeak * 32767 * 0.125 * 0.1);

    DeviceOnly port(real);
    auto got = capture(port);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->gain, std::pow(10.0, 18.06 / 20), 0.05);
    auto left = channel_of(got->collector.samples(), 0, 2);
    EXPECT_NEAR(tone_amplitude(left, format->sample_rate, kOutsideHz), kPeak * 32767, kPeak * 32767 * 0.05);
}

}  // namespace
}  // namespace vl
