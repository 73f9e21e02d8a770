// Process loopback: a monitor stream per foreign sink input of the default
// sink, mixed in time. The default sink is followed as it changes, and sink
// inputs as they come, go and move, without ending the capture.
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/linux/child_mark.hpp"
#include "platform/linux/pcm_mixer.hpp"
#include "platform/linux/process_tree.hpp"
#include "platform/linux/pulse_capture.hpp"
#include "platform/linux/pulse_loop.hpp"

namespace vl {
namespace {

constexpr std::size_t kStepFrames = 480;     // 10 ms at 48000 Hz
constexpr std::size_t kMaxAheadFrames = 24000;  // 500 ms a stream, beyond the mixer's wait
// Deliveries of 20 ms: PipeWire runs its whole graph at the shortest latency
// that a stream asks for, and 10 ms per monitor stream made it drop out on a
// busy machine; the mixer still hands on 10 ms steps.
constexpr std::uint32_t kFragmentBytes = 2 * kStepFrames * 4;

std::string this_host() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

class PulseProcessLoopback final : public ProcessLoopback {
public:
    static std::expected<std::unique_ptr<ProcessLoopback>, std::string> open(std::unique_ptr<PulseLoop> loop) {
        std::unique_ptr<PulseProcessLoopback> self(new PulseProcessLoopback(std::move(loop)));
        PulseLoop::Lock lock(*self->loop_);
        if (pulse().context_get_server_protocol_version(self->loop_->context()) < 13) {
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
            pulse().context_set_subscribe_callback(loop_->context(), nullptr, nullptr);
            for (auto& [index, entry] : streams_) close_stream_locked(*entry);
            streams_.clear();
        }
        loop_.reset();
    }

    void wait_for_packet(std::chrono::milliseconds timeout) override {
        auto deadline = Clock::now() + timeout;
        std::unique_lock guard(lock_);
        for (;;) {
            auto now = Clock::now();
            auto due = mixer_.step_due(now);
            if ((due && *due <= now) || now >= deadline) return;
            ready_.wait_until(guard, due ? std::min(*due, deadline) : deadline);
        }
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
                if (!mixer_.pop_step(step_, discontinuity, Clock::now())) return {};
            }
            auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(step_.data()), step_.size());
            on_packet(LoopbackPacket{bytes, kStepFrames, false, discontinuity});
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    struct StreamEntry {
        PulseProcessLoopback* owner = nullptr;
        std::uint32_t sink_input = 0;
        pa_stream* stream = nullptr;
        std::string source;  // the monitor source it records from
    };

    explicit PulseProcessLoopback(std::unique_ptr<PulseLoop> loop)
        : loop_(std::move(loop)), self_(getpid()), host_(this_host()), mixer_(kStepFrames, 2, kMaxAheadFrames) {}

    std::expected<void, std::string> follow_sink_inputs_locked() {
        pa_context* c = loop_->context();
        pulse().context_set_subscribe_callback(c, on_event, this);
        auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER);
        if (!loop_->finish_locked(pulse().context_subscribe(c, mask, nullptr, nullptr))) {
            return std::unexpected(loop_->error_text());
        }
        if (!loop_->finish_locked(pulse().context_get_sink_input_info_list(c, on_sink_input, this))) {
            return std::unexpected(loop_->error_text());
        }
        return {};
    }

    static void on_event(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* data) {
        auto* self = static_cast<PulseProcessLoopback*>(data);
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (auto* op = pulse().context_get_server_info(c, on_server, self)) pulse().operation_unref(op);
            return;
        }
        auto what = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (what == PA_SUBSCRIPTION_EVENT_REMOVE) {
            self->drop_stream_locked(index);
            return;
        }
        if (auto* op = pulse().context_get_sink_input_info(c, index, on_sink_input, self)) pulse().operation_unref(op);
    }

    // The default sink changed: its sink inputs are the ones to hear now.
    static void on_server(pa_context* c, const pa_server_info* info, void* data) {
        auto* self = static_cast<PulseProcessLoopback*>(data);
        if (!info || !info->default_sink_name || self->sink_.name == info->default_sink_name) return;
        if (auto* op = pulse().context_get_sink_info_by_name(c, info->default_sink_name, on_default_sink, self)) {
            pulse().operation_unref(op);
        }
    }

    static void on_default_sink(pa_context* c, const pa_sink_info* info, int eol, void* data) {
        auto* self = static_cast<PulseProcessLoopback*>(data);
        if (eol != 0 || !info) return;
        self->sink_ = PulseLoop::facts_of(*info);
        if (auto* op = pulse().context_get_sink_input_info_list(c, on_sink_input, self)) pulse().operation_unref(op);
    }

    static void on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
        auto* self = static_cast<PulseProcessLoopback*>(data);
        if (eol != 0 || !info) {
            self->loop_->signal();
            return;
        }
        if (info->sink != self->sink_.index || self->is_ours(*info)) {
            self->drop_stream_locked(info->index);
            return;
        }
        auto found = self->streams_.find(info->index);
        // A move ends the monitor stream of a sink input; it is opened again on its new sink.
        if (found != self->streams_.end() && !self->records(*found->second)) self->drop_stream_locked(info->index);
        if (!self->streams_.contains(info->index)) self->open_stream_locked(info->index);
    }

    bool records(const StreamEntry& entry) const {
        return entry.source == sink_.monitor_source && PA_STREAM_IS_GOOD(pulse().stream_get_state(entry.stream));
    }

    // A monitor stream that the server ended: look at its sink input again.
    static void on_stream_state(pa_stream* stream, void* data) {
        auto* entry = static_cast<StreamEntry*>(data);
        if (PA_STREAM_IS_GOOD(pulse().stream_get_state(stream))) return;
        auto* self = entry->owner;
        if (auto* op = pulse().context_get_sink_input_info(self->loop_->context(), entry->sink_input, on_sink_input, self)) {
            pulse().operation_unref(op);
        }
    }

    // Ours: this process and its children, and whatever a program that we
    // started plays (marked, which survives its parent's end).
    bool is_ours(const pa_sink_input_info& info) const {
        const char* mark = pulse().proplist_gets(info.proplist, std::string(kChildMarkProperty).c_str());
        if (mark && mark == kChildMarkValue) return true;
        const char* pid_text = pulse().proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (!pid_text) return false;
        const char* host = pulse().proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_HOST);
        if (host && host != host_) return false;
        try {
            return in_process_tree(static_cast<pid_t>(std::stol(pid_text)), self_);
        } catch (...) {
            return false;
        }
    }

    void open_stream_locked(std::uint32_t sink_input) {
        pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, kChannels};
        pa_stream* stream = pulse().stream_new(loop_->context(), "Velmora loopback", &spec, nullptr);
        if (!stream) return;
        auto entry = std::make_unique<StreamEntry>(StreamEntry{this, sink_input, stream, sink_.monitor_source});
        if (pulse().stream_set_monitor_stream(stream, sink_input) < 0) {
            pulse().stream_unref(stream);
            return;
        }
        pulse().stream_set_read_callback(stream, on_read, entry.get());
        pulse().stream_set_overflow_callback(stream, on_overflow, entry.get());
        pulse().stream_set_state_callback(stream, on_stream_state, entry.get());
        pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), kFragmentBytes};
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        // No source named: the server records the sink input on its sink's monitor by itself
        // (PipeWire's Pulse server may deliver nothing when the monitor is named as well).
        if (pulse().stream_connect_record(stream, nullptr, &attr, flags) < 0) {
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
        pulse().stream_set_read_callback(entry.stream, nullptr, nullptr);
        pulse().stream_set_overflow_callback(entry.stream, nullptr, nullptr);
        pulse().stream_set_state_callback(entry.stream, nullptr, nullptr);
        pulse().stream_disconnect(entry.stream);
        pulse().stream_unref(entry.stream);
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
        auto now = Clock::now();
        while (pulse().stream_readable_size(stream) > 0 && pulse().stream_peek(stream, &bytes, &n) == 0 && n > 0) {
            {
                std::lock_guard guard(self->lock_);
                if (bytes) {
                    self->mixer_.push(entry->sink_input, std::span(static_cast<const std::uint8_t*>(bytes), n), now);
                } else {
                    self->mixer_.push_hole(entry->sink_input, n, now);
                }
            }
            pulse().stream_drop(stream);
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

std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_pulse_process_loopback(std::unique_ptr<PulseLoop> loop) {
    return PulseProcessLoopback::open(std::move(loop));
}

}  // namespace vl
