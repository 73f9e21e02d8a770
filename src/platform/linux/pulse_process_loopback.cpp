// Process loopback: a monitor stream per foreign sink input, mixed.
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/linux/pcm_mixer.hpp"
#include "platform/linux/process_tree.hpp"
#include "platform/linux/pulse_capture.hpp"
#include "platform/linux/pulse_loop.hpp"

namespace vl {
namespace {

constexpr std::size_t kStepFrames = 480;     // 10 ms at 48000 Hz
constexpr std::size_t kMaxAheadFrames = 9600;  // 200 ms
constexpr std::uint32_t kFragmentBytes = kStepFrames * 4;

std::string this_host() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

class PulseProcessLoopback final : public ProcessLoopback {
public:
    static std::expected<std::unique_ptr<ProcessLoopback>, std::string> open(const std::string& server) {
        auto loop = PulseLoop::connect(server, "Velmora Companion capture");
        if (!loop) return std::unexpected(loop.error());
        std::unique_ptr<PulseProcessLoopback> self(new PulseProcessLoopback(std::move(*loop)));
        PulseLoop::Lock lock(*self->loop_);
        if (pa_context_get_server_protocol_version(self->loop_->context()) < 13) {
            return std::unexpected("the sound server cannot monitor single streams");
        }
        auto sink = self->loop_->default_sink_locked();
        if (!sink) return std::unexpected(sink.error());
        self->sink_ = *sink;
        if (auto followed = self->follow_sink_inputs_locked(); !followed) return std::unexpected(followed.error());
        return std::unique_ptr<ProcessLoopback>(std::move(self));
    }

    ~PulseProcessLoopback() override {
        {
            PulseLoop::Lock lock(*loop_);
            pa_context_set_subscribe_callback(loop_->context(), nullptr, nullptr);
            for (auto& [index, entry] : streams_) close_stream_locked(*entry);
            streams_.clear();
        }
        loop_.reset();
    }

    void wait_for_packet(std::chrono::milliseconds timeout) override {
        std::unique_lock guard(lock_);
        ready_.wait_for(guard, timeout, [this] { return mixer_.step_ready(); });
    }

    std::expected<void, std::string> drain(const std::function<void(const LoopbackPacket&)>& on_packet) override {
        {
            PulseLoop::Lock lock(*loop_);
            if (!loop_->connected()) return std::unexpected("lost the sound server: " + loop_->error_text());
        }
        for (;;) {
            bool discontinuity = false;
            {
                std::lock_guard guard(lock_);
                if (!mixer_.pop_step(step_, discontinuity)) return {};
            }
            auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(step_.data()), step_.size());
            on_packet(LoopbackPacket{bytes, kStepFrames, false, discontinuity});
        }
    }

private:
    struct StreamEntry {
        PulseProcessLoopback* owner = nullptr;
        std::uint32_t sink_input = 0;
        pa_stream* stream = nullptr;
    };

    explicit PulseProcessLoopback(std::unique_ptr<PulseLoop> loop)
        : loop_(std::move(loop)), self_(getpid()), host_(this_host()), mixer_(kStepFrames, 2, kMaxAheadFrames) {}

    std::expected<void, std::string> follow_sink_inputs_locked() {
        pa_context* c = loop_->context();
        pa_context_set_subscribe_callback(c, on_event, this);
        if (!loop_->finish_locked(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr))) {
            return std::unexpected(loop_->error_text());
        }
        if (!loop_->finish_locked(pa_context_get_sink_input_info_list(c, on_sink_input, this))) {
            return std::unexpected(loop_->error_text());
        }
        return {};
    }

    static void on_event(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* data) {
        auto* self = static_cast<PulseProcessLoopback*>(data);
        auto what = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (what == PA_SUBSCRIPTION_EVENT_REMOVE) {
            self->drop_stream_locked(index);
            return;
        }
        if (auto* op = pa_context_get_sink_input_info(c, index, on_sink_input, self)) pa_operation_unref(op);
    }

    static void on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
        auto* self = static_cast<PulseProcessLoopback*>(data);
        if (eol != 0 || !info) {
            self->loop_->signal();
            return;
        }
        if (info->sink != self->sink_.index || self->is_ours(*info)) {
            self->drop_stream_locked(info->index);
        } else if (!self->streams_.contains(info->index)) {
            self->open_stream_locked(info->index);
        }
    }

    bool is_ours(const pa_sink_input_info& info) const {
        const char* pid_text = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (!pid_text) return false;
        const char* host = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_HOST);
        if (host && host != host_) return false;
        try {
            return in_process_tree(static_cast<pid_t>(std::stol(pid_text)), self_);
        } catch (...) {
            return false;
        }
    }

    void open_stream_locked(std::uint32_t sink_input) {
        pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, kChannels};
        pa_stream* stream = pa_stream_new(loop_->context(), "Velmora loopback", &spec, nullptr);
        if (!stream) return;
        auto entry = std::make_unique<StreamEntry>(StreamEntry{this, sink_input, stream});
        if (pa_stream_set_monitor_stream(stream, sink_input) < 0) {
            pa_stream_unref(stream);
            return;
        }
        pa_stream_set_read_callback(stream, on_read, entry.get());
        pa_stream_set_overflow_callback(stream, on_overflow, entry.get());
        pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), kFragmentBytes};
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream, sink_.monitor_source.c_str(), &attr, flags) < 0) {
            close_stream_locked(*entry);
            return;
        }
        {
            std::lock_guard guard(lock_);
            mixer_.add_source(sink_input);
        }
        streams_.emplace(sink_input, std::move(entry));
    }

    void close_stream_locked(StreamEntry& entry) {
        pa_stream_set_read_callback(entry.stream, nullptr, nullptr);
        pa_stream_set_overflow_callback(entry.stream, nullptr, nullptr);
        pa_stream_disconnect(entry.stream);
        pa_stream_unref(entry.stream);
        entry.stream = nullptr;
    }

    void drop_stream_locked(std::uint32_t sink_input) {
        auto found = streams_.find(sink_input);
        if (found == streams_.end()) return;
        close_stream_locked(*found->second);
        streams_.erase(found);
        std::lock_guard guard(lock_);
        mixer_.remove_source(sink_input);
    }

    static void on_read(pa_stream* stream, std::size_t, void* data) {
        auto* entry = static_cast<StreamEntry*>(data);
        auto* self = entry->owner;
        const void* bytes = nullptr;
        std::size_t n = 0;
        bool any = false;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &bytes, &n) == 0 && n > 0) {
            {
                std::lock_guard guard(self->lock_);
                if (bytes) {
                    self->mixer_.push(entry->sink_input, std::span(static_cast<const std::uint8_t*>(bytes), n));
                } else {
                    self->mixer_.push_hole(entry->sink_input, n);
                }
            }
            pa_stream_drop(stream);
            any = true;
        }
        if (any) self->ready_.notify_all();
    }

    static void on_overflow(pa_stream*, void* data) {
        auto* self = static_cast<StreamEntry*>(data)->owner;
        std::lock_guard guard(self->lock_);
        self->mixer_.mark_discontinuity();
    }

    std::unique_ptr<PulseLoop> loop_;
    pid_t self_;
    std::string host_;
    PulseLoop::SinkFacts sink_;
    std::map<std::uint32_t, std::unique_ptr<StreamEntry>> streams_;  // loop thread, or under the loop's lock

    std::mutex lock_;  // the mixer, between the loop's thread and the capture thread
    std::condition_variable ready_;
    PcmMixer mixer_;
    std::string step_;
};

}  // namespace

std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_pulse_process_loopback(const std::string& server) {
    return PulseProcessLoopback::open(server);
}

}  // namespace vl
