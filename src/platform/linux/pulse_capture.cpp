#include "platform/linux/pulse_capture.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/linux/pulse_loop.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr const char* kClientName = "Velmora Companion capture";

struct RecordFormat {
    SampleFormat reported;
    pa_sample_format_t recorded;
};

RecordFormat record_format_of(pa_sample_format_t sink_format) {
    switch (sink_format) {
        case PA_SAMPLE_U8: return {SampleFormat::u8, PA_SAMPLE_U8};
        case PA_SAMPLE_S32LE:
        case PA_SAMPLE_S32BE: return {SampleFormat::i32, PA_SAMPLE_S32NE};
        case PA_SAMPLE_FLOAT32LE:
        case PA_SAMPLE_FLOAT32BE: return {SampleFormat::f32, PA_SAMPLE_FLOAT32NE};
        case PA_SAMPLE_S24LE:
        case PA_SAMPLE_S24BE:
        case PA_SAMPLE_S24_32LE:
        case PA_SAMPLE_S24_32BE: return {SampleFormat::i24, PA_SAMPLE_S24NE};
        default: return {SampleFormat::i16, PA_SAMPLE_S16NE};
    }
}

std::uint32_t bytes_for(const pa_sample_spec& spec, std::uint32_t frames) {
    return static_cast<std::uint32_t>(pulse().frame_size(&spec)) * frames;
}

// A record stream on the sink's monitor source with its own connection; the
// loop's thread delivers what it records.
class MonitorRecording {
public:
    using OnData = std::function<void(std::span<const std::uint8_t>)>;
    using OnTrouble = std::function<void(StreamErrorKind, std::string)>;

    MonitorRecording(std::unique_ptr<PulseLoop> loop, std::string source, pa_sample_spec spec, pa_buffer_attr attr,
                     pa_stream_flags_t flags, OnData on_data, OnTrouble on_trouble)
        : loop_(std::move(loop)), source_(std::move(source)), spec_(spec), attr_(attr), flags_(flags),
          on_data_(std::move(on_data)), on_trouble_(std::move(on_trouble)) {}
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    ~MonitorRecording() {
        if (stream_) {
            PulseLoop::Lock lock(*loop_);
            pulse().stream_set_read_callback(stream_, nullptr, nullptr);
            pulse().stream_set_overflow_callback(stream_, nullptr, nullptr);
            pulse().stream_set_state_callback(stream_, nullptr, nullptr);
            pulse().stream_disconnect(stream_);
            pulse().stream_unref(stream_);
        }
        loop_.reset();
    }

    std::expected<void, std::string> start() {
        PulseLoop::Lock lock(*loop_);
        stream_ = pulse().stream_new(loop_->context(), "Velmora loopback", &spec_, nullptr);
        if (!stream_) return std::unexpected(loop_->error_text());
        pulse().stream_set_read_callback(stream_, on_read, this);
        pulse().stream_set_overflow_callback(stream_, on_overflow, this);
        pulse().stream_set_state_callback(stream_, on_state, this);
        if (pulse().stream_connect_record(stream_, source_.c_str(), &attr_, flags_) < 0) {
            return std::unexpected(loop_->error_text());
        }
        bool ready = loop_->wait_locked([&] {
            auto state = pulse().stream_get_state(stream_);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (!ready || pulse().stream_get_state(stream_) != PA_STREAM_READY) return std::unexpected(loop_->error_text());
        started_ = true;
        return {};
    }

private:
    static void on_read(pa_stream* stream, std::size_t, void* data) {
        auto* self = static_cast<MonitorRecording*>(data);
        const void* bytes = nullptr;
        std::size_t n = 0;
        while (pulse().stream_readable_size(stream) > 0 && pulse().stream_peek(stream, &bytes, &n) == 0 && n > 0) {
            if (bytes) {
                self->on_data_(std::span(static_cast<const std::uint8_t*>(bytes), n));
            } else {
                self->on_trouble_(StreamErrorKind::xrun, "hole in the recorded stream");
            }
            pulse().stream_drop(stream);
        }
    }

    static void on_overflow(pa_stream*, void* data) {
        static_cast<MonitorRecording*>(data)->on_trouble_(StreamErrorKind::xrun, "buffer overrun");
    }

    static void on_state(pa_stream* stream, void* data) {
        auto* self = static_cast<MonitorRecording*>(data);
        self->loop_->signal();
        if (!self->started_ || PA_STREAM_IS_GOOD(pulse().stream_get_state(stream))) return;
        bool server_gone = !self->loop_->connected();
        self->on_trouble_(server_gone ? StreamErrorKind::host_not_available : StreamErrorKind::device_not_available,
                          self->loop_->error_text());
    }

    std::unique_ptr<PulseLoop> loop_;
    std::string source_;
    pa_sample_spec spec_;
    pa_buffer_attr attr_;
    pa_stream_flags_t flags_;
    OnData on_data_;
    OnTrouble on_trouble_;
    pa_stream* stream_ = nullptr;
    bool started_ = false;
};

class PulseDeviceStream final : public DeviceStream {
public:
    explicit PulseDeviceStream(std::unique_ptr<MonitorRecording> recording) : recording_(std::move(recording)) {}
    std::expected<void, std::string> play() override { return recording_->start(); }

private:
    std::unique_ptr<MonitorRecording> recording_;
};

class PulseOutputDevice final : public OutputDevice {
public:
    PulseOutputDevice(std::string server, PulseLoop::SinkFacts sink, bool pipewire)
        : server_(std::move(server)), sink_(std::move(sink)), pipewire_(pipewire) {}

    std::expected<DeviceFormat, std::string> default_output_config() override {
        return DeviceFormat{sink_.spec.rate, sink_.spec.channels, record_format_of(sink_.spec.format).reported};
    }

    std::expected<std::unique_ptr<DeviceStream>, std::string> build_input_stream(const DeviceStreamConfig& config,
                                                                                 DeviceStreamCallbacks callbacks) override {
        auto loop = PulseLoop::connect(server_, kClientName);
        if (!loop) return std::unexpected(loop.error());
        pa_sample_spec spec{record_format_of(sink_.spec.format).recorded, config.sample_rate,
                            static_cast<std::uint8_t>(config.channels)};
        if (!pulse().sample_spec_valid(&spec)) return std::unexpected("the sink's format cannot be recorded");
        pa_buffer_attr attr{bytes_for(spec, std::max<std::uint32_t>(config.buffer_frames, spec.rate / 100)),
                            static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(-1), bytes_for(spec, spec.rate / 100)};
        auto on_trouble = [error = std::move(callbacks.error)](StreamErrorKind kind, std::string text) {
            error(StreamError{kind, std::move(text)});
        };
        auto recording = std::make_unique<MonitorRecording>(
            std::move(*loop), sink_.monitor_source, spec, attr,
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE), std::move(callbacks.data),
            std::move(on_trouble));
        return std::make_unique<PulseDeviceStream>(std::move(recording));
    }

    bool records_after_master_volume() const override { return !pipewire_; }

private:
    std::string server_;
    PulseLoop::SinkFacts sink_;
    bool pipewire_;
};

// Counts the holes and overflows of a cheap peak-detecting recording.
class PulseOutputMonitor final : public OutputMonitor {
public:
    static std::unique_ptr<PulseOutputMonitor> open(std::expected<std::unique_ptr<PulseLoop>, std::string> loop) {
        if (!loop) return nullptr;
        PulseLoop::SinkFacts sink;
        bool pipewire = false;
        {
            PulseLoop::Lock lock(**loop);
            auto found = (*loop)->default_sink_locked();
            auto server = (*loop)->server_locked();
            if (!found || !server) return nullptr;
            sink = *found;
            pipewire = server->pipewire;
        }
        std::unique_ptr<PulseOutputMonitor> monitor(
            new PulseOutputMonitor(sink.name, pipewire ? "PipeWire" : "PulseAudio"));
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 100, 1};
        pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(-1), 4};
        auto* self = monitor.get();
        monitor->recording_ = std::make_unique<MonitorRecording>(
            std::move(*loop), sink.monitor_source, spec, attr,
            static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE),
            [self](std::span<const std::uint8_t> bytes) { self->note(bytes.size() / 4, false); },
            [self](StreamErrorKind, std::string) { self->note(1, true); });
        if (!monitor->recording_->start()) return nullptr;
        return monitor;
    }

    const std::string& device_id() const override { return device_id_; }
    std::string_view component() const override { return component_; }

    std::expected<void, std::string> drain(const std::function<void(bool)>& on_packet) override {
        std::vector<bool> packets;
        {
            std::lock_guard guard(lock_);
            packets.swap(packets_);
        }
        for (bool discontinuity : packets) on_packet(discontinuity);
        return {};
    }

private:
    PulseOutputMonitor(std::string device_id, std::string_view component)
        : device_id_(std::move(device_id)), component_(component) {}

    void note(std::size_t packets, bool discontinuity) {
        std::lock_guard guard(lock_);
        if (discontinuity) {
            pending_discontinuity_ = true;
            return;
        }
        for (std::size_t i = 0; i < packets && packets_.size() < 1000; ++i) {
            packets_.push_back(std::exchange(pending_discontinuity_, false));
        }
    }

    std::string device_id_;
    std::string_view component_;
    std::mutex lock_;
    std::vector<bool> packets_;
    bool pending_discontinuity_ = false;
    std::unique_ptr<MonitorRecording> recording_;  // last: stopped before the rest goes
};

}  // namespace

std::unique_ptr<PulseCapture> PulseCapture::connect(std::string server) {
    auto port = std::make_unique<PulseCapture>(std::move(server));
    (void)port->connect_loop();
    return port;
}

std::expected<std::unique_ptr<PulseLoop>, std::string> PulseCapture::connect_loop() {
    auto loop = PulseLoop::connect(server_, kClientName);
    attachment_.note(loop);
    return loop;
}

std::expected<std::unique_ptr<ProcessLoopback>, std::string> PulseCapture::open_process_loopback() {
    auto loop = connect_loop();
    if (!loop) return std::unexpected(loop.error());
    return open_pulse_process_loopback(std::move(*loop));
}

std::unique_ptr<OutputDevice> PulseCapture::default_output_device() {
    auto loop = connect_loop();
    if (!loop) return nullptr;
    PulseLoop::Lock lock(**loop);
    auto server = (*loop)->server_locked();
    if (!server || server->default_sink.empty()) return nullptr;
    auto sink = (*loop)->sink_locked(server->default_sink);
    if (!sink) return nullptr;
    return std::make_unique<PulseOutputDevice>(server_, *sink, server->pipewire);
}

std::unique_ptr<OutputMonitor> PulseCapture::open_output_monitor() { return PulseOutputMonitor::open(connect_loop()); }

}  // namespace vl
