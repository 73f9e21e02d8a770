// The capture side of the audio subsystem, one per App: the hub slot that all
// relay sessions share, the subscriber count others read, the loopback gain,
// the capture error log and the ports the capture thread records through.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

#include "audio/capture_chunks.hpp"
#include "audio/capture_log.hpp"
#include "audio/shared_opus_encode.hpp"
#include "core/flags.hpp"
#include "platform/capture.hpp"
#include "platform/volume.hpp"

namespace vl {

// The running capture as the sessions see it.
struct CaptureHub {
    StopSender stop;
    ChunkSender chunks;  // the thread holds a second sending end
    std::uint64_t generation = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint64_t subscribers = 0;
};

// What the capture thread is started with.
struct CaptureThreadArgs {
    std::promise<CaptureReport> ready;  // exactly one report, unless the thread dies first
    ChunkSender chunks;
    StopReceiver stop;
    StopSender stop_for_stream_errors;
    std::uint64_t generation = 0;
};

class CaptureState;
using CaptureThreadBody = std::function<void(CaptureState&, CaptureThreadArgs)>;

class CaptureState {
public:
    // Null ports: capture or volume is unavailable.
    CaptureState(CapturePort* capture_port, EndpointVolumePort* volume_port, EndpointVolumeCells& volume_cells,
                 const CoreFlags& flags);
    CaptureState(const CaptureState&) = delete;
    CaptureState& operator=(const CaptureState&) = delete;
    // Waits for capture threads still running (they reach into this state).
    ~CaptureState();

    CapturePort* const capture;
    EndpointVolumePort* const volume;
    EndpointVolumeCells& volume_cells;
    const CoreFlags& flags;

    // Sessions using the capture; a copy of the hub's count, 0 without a hub.
    std::atomic<std::uint64_t> AUDIO_SUBSCRIBERS{0};
    // The gain that undoes the master volume in device loopback.
    std::atomic<float> LOOPBACK_GAIN{1.0f};
    CaptureErrorLog capture_errors;
    // The relay sessions' Opus encodes, shared where their packets would be the same.
    SharedOpusEncodes opus_encodes;

    // Set by the top floor: asks the now-playing feed for a prompt update.
    std::function<void()> request_now_playing_refresh;
    // The thread's body (run_capture_thread unless a test puts its own here).
    CaptureThreadBody capture_thread_body;
    // How long a start waits for the thread's report.
    std::chrono::milliseconds start_timeout{std::chrono::seconds(10)};

    // Capture threads that have not ended yet.
    std::size_t running_threads() const;
    // Waits until no capture thread runs; false when `timeout` passed first.
    bool wait_for_threads(std::chrono::milliseconds timeout) const;

private:
    friend struct CaptureHubAccess;
    friend void note_thread_started(CaptureState&);
    friend void note_thread_ended(CaptureState&);

    std::mutex start_lock_;  // one start at a time, held while it waits for the thread
    std::mutex hub_lock_;    // the slot itself, held for one short operation
    std::optional<CaptureHub> CAPTURE_HUB;
    std::optional<std::uint64_t> starting_generation_;  // a start waiting for this thread
    std::atomic<std::uint64_t> next_generation_{1};

    mutable std::mutex threads_lock_;
    mutable std::condition_variable threads_changed_;
    std::size_t threads_ = 0;
};

inline std::uint64_t audio_subscriber_count(const CaptureState& state) { return state.AUDIO_SUBSCRIBERS.load(); }

// The default output device's volume control with its hardware flag; none
// while volume is unavailable.
inline EndpointVolumeInfo capture_endpoint_info(const CaptureState& state) {
    return state.volume ? default_endpoint_volume_info(*state.volume) : EndpointVolumeInfo{};
}

}  // namespace vl
