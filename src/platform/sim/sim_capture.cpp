#include "platform/sim/sim_capture.hpp"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/sim/sim_knobs.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPacket = 10ms;

// The signal's samples, one 10 ms block at a time, in any sample format.
class SignalSource {
public:
    SignalSource(const SimCaptureOptions& o, std::uint32_t rate, std::uint16_t channels, SampleFormat format)
        : o_(o), rate_(rate), channels_(channels), format_(format), frames_per_block_(std::max<std::uint32_t>(rate / 100, 1)) {}

    std::uint32_t frames_per_block() const { return frames_per_block_; }

    const std::vector<std::uint8_t>& next_block() {
        const std::size_t bytes = sample_format_bytes(format_);
        block_.assign(std::size_t{frames_per_block_} * channels_ * bytes, 0);
        const double peak = std::pow(10.0, o_.dbfs / 20.0);
        for (std::uint32_t f = 0; f < frames_per_block_; ++f, ++frame_) {
            double v = 0;
            if (o_.signal == SimCaptureOptions::Signal::tone) {
                v = peak * std::sin(2 * std::numbers::pi * o_.tone_hz * static_cast<double>(frame_) / rate_);
            }
            for (std::uint16_t c = 0; c < channels_; ++c) {
                put(block_.data() + (std::size_t{f} * channels_ + c) * bytes, c < 2 ? v : 0.5);
            }
        }
        return block_;
    }

private:
    template <class T>
    static void store(std::uint8_t* at, T value) {
        std::memcpy(at, &value, sizeof value);
    }

    void put(std::uint8_t* at, double v) const {
        switch (format_) {
            case SampleFormat::i16: store(at, static_cast<std::int16_t>(std::lround(v * 32767))); break;
            case SampleFormat::i32: store(at, static_cast<std::int32_t>(std::llround(v * 2147483647.0))); break;
            case SampleFormat::u8: store(at, static_cast<std::uint8_t>(std::lround(v * 127) + 128)); break;
            case SampleFormat::u16: store(at, static_cast<std::uint16_t>(std::lround(v * 32767) + 32768)); break;
            case SampleFormat::f32: store(at, static_cast<float>(v)); break;
            case SampleFormat::f64: store(at, v); break;
            default: break;  // refused before any stream runs
        }
    }

    const SimCaptureOptions& o_;
    std::uint32_t rate_;
    std::uint16_t channels_;
    SampleFormat format_;
    std::uint32_t frames_per_block_;
    std::uint64_t frame_ = 0;
    std::vector<std::uint8_t> block_;
};

bool every(std::uint64_t n, std::uint64_t count) { return n > 0 && count % n == 0; }

class SimProcessLoopback final : public ProcessLoopback {
public:
    explicit SimProcessLoopback(const SimCaptureOptions& o)
        : o_(o), source_(o, kSampleRate, kChannels, SampleFormat::i16), next_due_(Clock::now() + kPacket) {}

    void wait_for_packet(std::chrono::milliseconds timeout) override {
        std::this_thread::sleep_until(std::min(next_due_, Clock::now() + timeout));
    }

    std::expected<void, std::string> drain(const std::function<void(const LoopbackPacket&)>& on_packet) override {
        while (Clock::now() >= next_due_) {
            next_due_ += kPacket;
            ++packets_;
            if (o_.error && packets_ > o_.error_after) return std::unexpected("simulated read failure");
            const auto& block = source_.next_block();
            LoopbackPacket packet{block, source_.frames_per_block(), o_.signal == SimCaptureOptions::Signal::silent,
                                  every(o_.discontinuity_every, packets_)};
            if (packet.silent) packet.data = {};
            on_packet(packet);
        }
        return {};
    }

private:
    const SimCaptureOptions& o_;
    SignalSource source_;
    Clock::time_point next_due_;
    std::uint64_t packets_ = 0;
};

// Delivers a buffer every 10 ms on a thread of its own until dropped.
class SimDeviceStream final : public DeviceStream {
public:
    SimDeviceStream(const SimCaptureOptions& o, DeviceStreamCallbacks callbacks)
        : o_(o), callbacks_(std::move(callbacks)) {}
    ~SimDeviceStream() override {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::expected<void, std::string> play() override {
        if (o_.fail_play) return std::unexpected("the simulated device refused to start");
        thread_ = std::thread([this] { run(); });
        return {};
    }

private:
    void run() {
        SignalSource source(o_, o_.rate, o_.channels, o_.format);
        auto due = Clock::now();
        for (std::uint64_t buffers = 0; !stop_; ++buffers) {
            if (o_.error && buffers == o_.error_after) {
                callbacks_.error(StreamError{*o_.error, fmt::format("simulated stream error after {} buffers", buffers)});
            }
            callbacks_.data(source.next_block());
            due += kPacket;
            std::this_thread::sleep_until(due);
        }
    }

    const SimCaptureOptions& o_;
    DeviceStreamCallbacks callbacks_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class SimOutputDevice final : public OutputDevice {
public:
    explicit SimOutputDevice(const SimCaptureOptions& o) : o_(o) {}

    std::expected<DeviceFormat, std::string> default_output_config() override {
        if (o_.fail_config) return std::unexpected("the simulated device has no configuration");
        return DeviceFormat{o_.rate, o_.channels, o_.format};
    }

    std::expected<std::unique_ptr<DeviceStream>, std::string> build_input_stream(const DeviceStreamConfig&,
                                                                                 DeviceStreamCallbacks callbacks) override {
        if (o_.fail_build) return std::unexpected("the simulated device refused the stream");
        return std::make_unique<SimDeviceStream>(o_, std::move(callbacks));
    }

    bool records_after_master_volume() const override { return o_.after_volume; }

private:
    const SimCaptureOptions& o_;
};

class SimOutputMonitor final : public OutputMonitor {
public:
    explicit SimOutputMonitor(const SimCaptureOptions& o) : o_(o), next_due_(Clock::now() + kPacket) {}

    const std::string& device_id() const override { return id_; }
    std::string_view component() const override { return "Simulated"; }

    std::expected<void, std::string> drain(const std::function<void(bool)>& on_packet) override {
        for (; Clock::now() >= next_due_; next_due_ += kPacket) on_packet(every(o_.discontinuity_every, ++packets_));
        return {};
    }

private:
    const SimCaptureOptions& o_;
    std::string id_{SimCapture::kDeviceId};
    Clock::time_point next_due_;
    std::uint64_t packets_ = 0;
};

std::expected<void, std::string> read_failures(std::string_view list, SimCaptureOptions& o) {
    while (!list.empty()) {
        auto comma = list.find(',');
        auto item = list.substr(0, comma);
        if (item == "config") {
            o.fail_config = true;
        } else if (item == "build") {
            o.fail_build = true;
        } else if (item == "play") {
            o.fail_play = true;
        } else if (!item.empty()) {
            return std::unexpected(fmt::format("knob fail: '{}' is not config, build or play", item));
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return {};
}

template <class T>
std::optional<std::string> take(std::expected<T, std::string> got, T& into) {
    if (!got) return got.error();
    into = *got;
    return std::nullopt;
}

std::expected<void, std::string> read_choices(const SimKnobs& knobs, SimCaptureOptions& o) {
    using Mode = SimCaptureOptions::Mode;
    using Signal = SimCaptureOptions::Signal;
    auto mode = knobs.text("mode").value_or("process");
    if (mode == "process") o.mode = Mode::process;
    else if (mode == "device") o.mode = Mode::device;
    else if (mode == "none") o.mode = Mode::none;
    else return std::unexpected(fmt::format("knob mode: '{}' is not process, device or none", mode));
    auto signal = knobs.text("signal").value_or("tone");
    if (signal == "tone") o.signal = Signal::tone;
    else if (signal == "zeros") o.signal = Signal::zeros;
    else if (signal == "silent") o.signal = Signal::silent;
    else return std::unexpected(fmt::format("knob signal: '{}' is not tone, zeros or silent", signal));
    auto format = knobs.text("format").value_or("s16");
    if (format == "s16") o.format = SampleFormat::i16;
    else if (format == "s32") o.format = SampleFormat::i32;
    else if (auto named = sample_format_from_name(format)) o.format = *named;
    else return std::unexpected(fmt::format("knob format: '{}' is not a sample format", format));
    if (auto kind = knobs.text("error"); kind && !kind->empty()) {
        o.error = stream_error_kind_from_name(*kind);
        if (!o.error) return std::unexpected(fmt::format("knob error: '{}' is not a stream error kind", *kind));
    }
    return read_failures(knobs.text("fail").value_or(""), o);
}

std::expected<SimCaptureOptions, std::string> read_options(const SimKnobs& knobs) {
    if (auto unknown = knobs.reject_unknown({"mode", "signal", "tone", "dbfs", "rate", "channels", "format", "fail",
                                             "error", "error_after", "discontinuity_every", "after_volume"})) {
        return std::unexpected(*unknown);
    }
    SimCaptureOptions o;
    std::uint64_t rate = o.rate, channels = o.channels;
    for (auto error : {take(knobs.number_or("tone", o.tone_hz), o.tone_hz), take(knobs.number_or("dbfs", o.dbfs), o.dbfs),
                       take(knobs.unsigned_or("rate", rate), rate), take(knobs.unsigned_or("channels", channels), channels),
                       take(knobs.unsigned_or("error_after", o.error_after), o.error_after),
                       take(knobs.unsigned_or("discontinuity_every", o.discontinuity_every), o.discontinuity_every),
                       take(knobs.flag_or("after_volume", o.after_volume), o.after_volume)}) {
        if (error) return std::unexpected(*error);
    }
    if (rate == 0 || rate > 384000) return std::unexpected("knob rate: out of range");
    if (channels == 0 || channels > 32) return std::unexpected("knob channels: out of range");
    o.rate = static_cast<std::uint32_t>(rate);
    o.channels = static_cast<std::uint16_t>(channels);
    if (auto choices = read_choices(knobs, o); !choices) return std::unexpected(choices.error());
    return o;
}

}  // namespace

std::expected<SimCapture::Options, std::string> SimCapture::options_from_knobs(std::string_view knobs) {
    auto parsed = SimKnobs::parse(knobs);
    if (!parsed) return std::unexpected("VELMORA_SIM_CAPTURE: " + parsed.error());
    auto options = read_options(*parsed);
    if (!options) return std::unexpected("VELMORA_SIM_CAPTURE: " + options.error());
    return options;
}

std::unique_ptr<SimCapture> SimCapture::from_environment() {
    const char* knobs = std::getenv("VELMORA_SIM_CAPTURE");
    auto options = options_from_knobs(knobs ? knobs : "");
    if (!options) {
        log_line("error", "audio", options.error() + "; using the defaults");
        return std::make_unique<SimCapture>();
    }
    return std::make_unique<SimCapture>(*options);
}

std::expected<std::unique_ptr<ProcessLoopback>, std::string> SimCapture::open_process_loopback() {
    if (options_.mode != Options::Mode::process) return std::unexpected("the simulated system has no process loopback");
    return std::make_unique<SimProcessLoopback>(options_);
}

std::unique_ptr<OutputDevice> SimCapture::default_output_device() {
    if (options_.mode == Options::Mode::none) return nullptr;
    return std::make_unique<SimOutputDevice>(options_);
}

std::unique_ptr<OutputMonitor> SimCapture::open_output_monitor() {
    if (options_.mode == Options::Mode::none) return nullptr;
    return std::make_unique<SimOutputMonitor>(options_);
}

}  // namespace vl
