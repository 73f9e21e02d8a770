// The capture path's costs: the normaliser over a 10 ms chunk against a
// memcpy of the same buffer (the bare reference) and against a bare loop of
// the same per-sample arithmetic for two channels (the fair one), the device-loopback
// conversion, and the whole simulated capture's CPU time per second of audio.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/capture_hub.hpp"
#include "audio/level_normalizer.hpp"
#include "audio/loopback_convert.hpp"
#include "platform/sim/sim_capture.hpp"

namespace {

constexpr std::size_t kFrames = 480;

std::vector<std::uint8_t> tone_chunk() {
    std::vector<std::uint8_t> bytes(kFrames * 4);
    for (std::size_t f = 0; f < kFrames; ++f) {
        auto s = static_cast<std::int16_t>(3000 * std::sin(2 * std::numbers::pi * 1000 * f / 48000.0));
        std::memcpy(bytes.data() + 4 * f, &s, 2);
        std::memcpy(bytes.data() + 4 * f + 2, &s, 2);
    }
    return bytes;
}

void BM_MemcpyChunk(benchmark::State& state) {
    auto source = tone_chunk();
    std::vector<std::uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(BM_MemcpyChunk);

// Seconds per run of `work`, over `runs` runs.
template <class Work>
double seconds_per_run(int runs, Work work) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

// The normaliser's arithmetic written out for 16-bit stereo with nothing
// around it: the filters, gain and limiter per frame, the samples scaled.
struct BareNormaliser {
    float meanSquare = 0, gain = 1, limiterGain = 1;
    float aRms, aUp, aDown, aRelease, gate, targetLevel, maxGain, ceiling;

    explicit BareNormaliser(const vl::LevelNormalizer& n)
        : aRms(n.aRms), aUp(n.aUp), aDown(n.aDown), aRelease(n.aRelease), gate(n.gate), targetLevel(n.targetLevel),
          maxGain(n.maxGain), ceiling(n.ceiling) {}

    void run(std::vector<std::uint8_t>& chunk, bool normalise) {
        auto* samples = reinterpret_cast<std::int16_t*>(chunk.data());
        for (std::size_t f = 0; f < chunk.size() / 4; ++f) {
            float l = samples[2 * f] / 32768.0f, r = samples[2 * f + 1] / 32768.0f;
            meanSquare = aRms * meanSquare + (1.0f - aRms) * (l * l + r * r) / 2;
            float rms = std::sqrt(meanSquare);
            float target = !normalise ? 1.0f : rms < gate ? gain : std::clamp(targetLevel / rms, 1.0f, maxGain);
            float a = gain > target ? aDown : aUp;
            gain = a * gain + (1.0f - a) * target;
            float p = std::max(std::fabs(l), std::fabs(r)) * gain;
            if (limiterGain * p <= ceiling) limiterGain = aRelease * limiterGain + (1.0f - aRelease);
            if (limiterGain * p > ceiling) limiterGain = ceiling / p;
            float g = gain * limiterGain;
            if (std::fabs(g - 1.0f) < 0.0001f) continue;
            samples[2 * f] = static_cast<std::int16_t>(std::clamp(l * g, -1.0f, 1.0f) * 32767.0f);
            samples[2 * f + 1] = static_cast<std::int16_t>(std::clamp(r * g, -1.0f, 1.0f) * 32767.0f);
        }
    }
};

// The same copy, then normalisation in place (on: one square root per frame).
// "x_memcpy" is its cost over the bare copy's, "x_bare_loop" over the bare
// loop of the same arithmetic after the same copy, all timed in this run.
void BM_NormaliseChunk(benchmark::State& state) {
    auto source = tone_chunk();
    std::vector<std::uint8_t> target(source.size());
    auto normalizer = vl::init_level_normalizer(48000, 2);
    const bool normalise = state.range(0) != 0;
    auto copy = [&] {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    };
    auto copy_and_normalise = [&] {
        std::memcpy(target.data(), source.data(), source.size());
        vl::process_capture_block(normalizer, target, normalise);
        benchmark::DoNotOptimize(target.data());
    };
    BareNormaliser loop(normalizer);
    auto copy_and_bare_loop = [&] {
        std::memcpy(target.data(), source.data(), source.size());
        loop.run(target, normalise);
        benchmark::DoNotOptimize(target.data());
    };
    for (auto _ : state) copy_and_normalise();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
    double bare = seconds_per_run(200000, copy);
    double processed = seconds_per_run(20000, copy_and_normalise);
    double fair = seconds_per_run(20000, copy_and_bare_loop);
    state.counters["x_memcpy"] = processed / bare;
    state.counters["x_bare_loop"] = processed / fair;
}
BENCHMARK(BM_NormaliseChunk)->Arg(0)->Arg(1);

void BM_ConvertF32SixChannelsWithRamp(benchmark::State& state) {
    std::vector<float> in(kFrames * 6, 0.25f);
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(in.data()), in.size() * 4);
    std::string out;
    float last = 1.0f;
    bool up = false;
    for (auto _ : state) {
        vl::convert_loopback_buffer(vl::SampleFormat::f32, bytes, 6, 2, (up = !up) ? 2.0f : 1.0f, last, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ConvertF32SixChannelsWithRamp);

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto sec = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// One second of simulated capture, received by one session; reported as
// CPU seconds per audio second (the process's whole CPU time, so the
// synthetic signal's generation is included: an upper bound).
void BM_CaptureCpuPerAudioSecond(benchmark::State& state) {
    const char* knobs = state.range(0) == 0 ? "mode=process" : "mode=device;rate=48000;channels=2;format=f32";
    vl::SimCapture port(*vl::SimCapture::options_from_knobs(knobs));
    vl::EndpointVolumeCells cells;
    vl::CoreFlags flags;
    double cpu = 0, audio = 0;
    for (auto _ : state) {
        vl::CaptureState capture(&port, nullptr, cells, flags);
        auto sub = vl::start_capture_hub(capture, {});
        double before = cpu_seconds();
        std::size_t frames = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) {
            auto got = sub->receiver.try_receive();
            if (got.kind == vl::ChunkReceive::Kind::message) frames += got.chunk->size() / 4;
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        cpu += cpu_seconds() - before;
        audio += static_cast<double>(frames) / 48000.0;
        vl::release_capture_hub(capture, sub->generation);
        capture.wait_for_threads(std::chrono::seconds(5));
    }
    state.counters["cpu_per_audio_s"] = audio > 0 ? cpu / audio : 0;
}
BENCHMARK(BM_CaptureCpuPerAudioSecond)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
