#include "audio/capture_hub.hpp"

#include <pthread.h>

#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "audio/capture_thread.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {

namespace {

// Linux keeps 15 bytes of a thread's name; the rest of "vl-audio-capture" is cut.
constexpr std::string_view kCaptureThreadName = "vl-audio-capture";
constexpr std::size_t kThreadNameBytes = 15;

void name_capture_thread() {
    std::string name(kCaptureThreadName.substr(0, kThreadNameBytes));
    if (int failed = pthread_setname_np(pthread_self(), name.c_str()); failed != 0) {
        log_line("warn", "audio", "cannot name the capture thread: " + os_error_text(failed));
    }
}

}  // namespace

void note_thread_started(CaptureState& state) {
    std::lock_guard guard(state.threads_lock_);
    ++state.threads_;
}

// Notified under the lock: once it is released the thread touches nothing of
// the state, which may then be destroyed.
void note_thread_ended(CaptureState& state) {
    std::lock_guard guard(state.threads_lock_);
    --state.threads_;
    state.threads_changed_.notify_all();
}

CaptureState::CaptureState(CapturePort* capture_port, EndpointVolumePort* volume_port,
                           EndpointVolumeCells& volume_cells, const CoreFlags& flags)
    : capture(capture_port), volume(volume_port), volume_cells(volume_cells), flags(flags),
      capture_thread_body(run_capture_thread) {}

CaptureState::~CaptureState() {
    std::unique_lock guard(threads_lock_);
    threads_changed_.wait(guard, [this] { return threads_ == 0; });
}

std::size_t CaptureState::running_threads() const {
    std::lock_guard guard(threads_lock_);
    return threads_;
}

bool CaptureState::wait_for_threads(std::chrono::milliseconds timeout) const {
    std::unique_lock guard(threads_lock_);
    return threads_changed_.wait_for(guard, timeout, [this] { return threads_ == 0; });
}

struct CaptureHubAccess {
    using Result = std::expected<CaptureSubscription, std::string>;

    static std::optional<CaptureSubscription> join_running(CaptureState& s, ChunkWaker& waker) {
        std::lock_guard guard(s.hub_lock_);
        if (!s.CAPTURE_HUB) return std::nullopt;
        CaptureHub& hub = *s.CAPTURE_HUB;
        s.AUDIO_SUBSCRIBERS.store(++hub.subscribers);
        return CaptureSubscription{hub.chunks.subscribe(std::move(waker)), hub.generation, hub.sampleRate,
                                   hub.channels};
    }

    static void launch(CaptureState& s, CaptureThreadArgs args) {
        note_thread_started(s);
        try {
            std::thread([&s, args = std::move(args)]() mutable {
                name_capture_thread();
                s.capture_thread_body(s, std::move(args));
                note_thread_ended(s);
            }).detach();
        } catch (...) {
            note_thread_ended(s);
            throw;
        }
    }

    // The thread reported its format: the hub is stored, unless the thread
    // already ended again (then the receiver reads the channel closed).
    static CaptureSubscription store_started(CaptureState& s, std::uint64_t generation, StopSender stop,
                                             ChunkSender chunks, CaptureFormat format, ChunkWaker waker) {
        std::lock_guard guard(s.hub_lock_);
        ChunkReceiver receiver = chunks.subscribe(std::move(waker));
        if (s.starting_generation_ == generation) {
            s.starting_generation_.reset();
            s.CAPTURE_HUB = CaptureHub{std::move(stop), std::move(chunks), generation, format.sample_rate,
                                       format.channels, 1};
            s.AUDIO_SUBSCRIBERS.store(1);
        }
        return {std::move(receiver), generation, format.sample_rate, format.channels};
    }

    static void forget_start(CaptureState& s, std::uint64_t generation) {
        std::lock_guard guard(s.hub_lock_);
        if (s.starting_generation_ == generation) s.starting_generation_.reset();
    }

    static Result start_new(CaptureState& s, ChunkWaker waker) {
        s.capture_errors.reset_count();
        ChunkSender chunks(kChunkCapacity);
        auto [stop, stop_receiver] = make_stop_queue();
        std::promise<CaptureReport> ready;
        std::future<CaptureReport> report = ready.get_future();
        std::uint64_t generation = s.next_generation_.fetch_add(1);
        {
            std::lock_guard guard(s.hub_lock_);
            s.starting_generation_ = generation;
        }
        try {
            launch(s, CaptureThreadArgs{std::move(ready), chunks, std::move(stop_receiver), stop, generation});
        } catch (const std::system_error& e) {
            forget_start(s, generation);
            return std::unexpected(key_with_owned_detail("natv.audioCapture", os_error_text(e.code().value())));
        }
        if (report.wait_for(s.start_timeout) != std::future_status::ready) {
            // A hung sound server must not hold every later session: the
            // thread is told to stop and ends whenever it gets that far.
            stop.send();
            forget_start(s, generation);
            return std::unexpected(key_with_detail("natv.audioCapture", "capture start timed out"));
        }
        CaptureReport got;
        try {
            got = report.get();
        } catch (const std::future_error&) {
            forget_start(s, generation);
            return std::unexpected(key_with_detail("natv.audioCapture", "receiving on a closed channel"));
        }
        if (auto* error = std::get_if<std::string>(&got)) {
            forget_start(s, generation);
            return std::unexpected(std::move(*error));
        }
        return store_started(s, generation, std::move(stop), std::move(chunks), std::get<CaptureFormat>(got),
                             std::move(waker));
    }

    static Result start(CaptureState& s, ChunkWaker waker) {
        std::lock_guard start_guard(s.start_lock_);
        if (auto joined = join_running(s, waker)) return std::move(*joined);
        return start_new(s, std::move(waker));
    }

    // The hub taken out of the slot is dropped by the caller, outside the lock.
    static std::optional<CaptureHub> release(CaptureState& s, std::uint64_t generation) {
        std::lock_guard guard(s.hub_lock_);
        if (!s.CAPTURE_HUB || s.CAPTURE_HUB->generation != generation) return std::nullopt;
        CaptureHub& hub = *s.CAPTURE_HUB;
        if (hub.subscribers > 0) --hub.subscribers;
        s.AUDIO_SUBSCRIBERS.store(hub.subscribers);
        if (hub.subscribers > 0) return std::nullopt;
        hub.stop.send();
        return std::exchange(s.CAPTURE_HUB, std::nullopt);
    }

    static std::optional<CaptureHub> clear(CaptureState& s, std::uint64_t generation) {
        std::lock_guard guard(s.hub_lock_);
        if (s.starting_generation_ == generation) s.starting_generation_.reset();
        if (!s.CAPTURE_HUB || s.CAPTURE_HUB->generation != generation) return std::nullopt;
        s.AUDIO_SUBSCRIBERS.store(0);
        return std::exchange(s.CAPTURE_HUB, std::nullopt);
    }
};

std::expected<CaptureSubscription, std::string> start_capture_hub(CaptureState& state, ChunkWaker waker) {
    auto result = CaptureHubAccess::start(state, std::move(waker));
    if (result && state.request_now_playing_refresh) state.request_now_playing_refresh();
    return result;
}

void release_capture_hub(CaptureState& state, std::uint64_t generation) {
    CaptureHubAccess::release(state, generation);
}

void clear_capture_hub(CaptureState& state, std::uint64_t generation) { CaptureHubAccess::clear(state, generation); }

}  // namespace vl
