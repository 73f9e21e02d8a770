// Captured chunks and the queues between the capture thread and the rest:
// the one-to-many chunk channel, the stop queue and the one-shot ready report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

#include "link/broadcast_channel.hpp"

namespace vl {

// One chunk: interleaved s16le samples, whole frames, already normalised;
// shared read-only by every receiver.
using CaptureChunk = SharedText;
// Every receiver gets every chunk sent after it subscribed; the channel keeps
// the last kChunkCapacity for the slowest and tells a receiver that fell
// further behind how many it missed; closed once every sender is gone.
using ChunkSender = BroadcastSender;
using ChunkReceiver = BroadcastReceiver;
inline constexpr std::size_t kChunkCapacity = 32;

// What the capture thread reports once: its format, or an error text "<key>|<detail>".
struct CaptureFormat {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
};
using CaptureReport = std::variant<CaptureFormat, std::string>;

struct StopQueueCore {
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;
    std::size_t senders = 0;
};

// The sending end of the stop queue; copies count as further senders.
class StopSender {
public:
    explicit StopSender(std::shared_ptr<StopQueueCore> core);
    StopSender(const StopSender& other);
    StopSender(StopSender&& other) noexcept = default;
    StopSender& operator=(StopSender other) noexcept {
        core_.swap(other.core_);
        return *this;
    }
    ~StopSender();

    void send() const;

private:
    std::shared_ptr<StopQueueCore> core_;
};

class StopReceiver {
public:
    explicit StopReceiver(std::shared_ptr<StopQueueCore> core) : core_(std::move(core)) {}

    // True when a stop message was there or no sender is left; never waits.
    bool try_take() const;
    // The same, waiting at most `timeout` for either.
    bool wait_for(std::chrono::milliseconds timeout) const;

private:
    bool stopped_locked() const { return core_->signalled || core_->senders == 0; }
    std::shared_ptr<StopQueueCore> core_;
};

std::pair<StopSender, StopReceiver> make_stop_queue();

}  // namespace vl
