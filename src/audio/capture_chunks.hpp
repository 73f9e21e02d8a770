// Captured chunks and the queues between the capture thread and the rest:
// the one-to-many chunk channel, the stop queue and the one-shot ready report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

namespace vl {

// One chunk: interleaved s16le samples, whole frames, already normalised;
// shared read-only by every receiver.
using CaptureChunk = std::shared_ptr<const std::string>;
// Called (from the capture thread, with no lock held) when a receive may find
// something; must only hand the news on.
using ChunkWaker = std::function<void()>;
inline constexpr std::size_t kChunkCapacity = 32;

struct ChunkChannelCore;

struct ChunkReceive {
    enum class Kind { empty, message, lagged, closed };
    Kind kind = Kind::empty;
    CaptureChunk chunk;          // message
    std::uint64_t position = 0;  // message: capture bytes sent before this chunk
    std::uint64_t lost = 0;      // lagged: how many chunks this receiver missed
};

// The one-to-many chunk channel. Every receiver gets every chunk sent after
// it subscribed, in order, with its place in the capture; the channel keeps
// the last kChunkCapacity for the slowest and tells a receiver that fell
// further behind how many it missed; closed once every sender is gone. A
// receiver is woken only once the bytes queued for it reach what it asked
// for (a frame's worth), or on a loss or the close: one wake-up per frame
// rather than one per chunk.
class ChunkReceiver {
public:
    ChunkReceiver(ChunkReceiver&&) noexcept = default;
    // Not assigned: a plain move would leave the receiver it replaced
    // subscribed for good, each chunk kept unread for it.
    ChunkReceiver& operator=(ChunkReceiver&&) = delete;
    ~ChunkReceiver();

    // The next chunk, the news of a loss (after which the oldest kept chunk
    // follows), `closed` once no sender is left and everything was taken, or
    // `empty`, after which the next wake comes with enough bytes queued.
    ChunkReceive try_receive();
    // Skips every chunk queued for this receiver, as if it had just
    // subscribed; how many it skipped.
    std::uint64_t skip_queued();
    // Wake when at least `bytes` are queued (at least 1); woken at once when
    // that many already wait.
    void wake_after(std::size_t bytes);

private:
    friend class ChunkSender;
    ChunkReceiver(std::shared_ptr<ChunkChannelCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}

    std::shared_ptr<ChunkChannelCore> core_;
    std::uint64_t id_ = 0;
};

class ChunkSender {
public:
    // A new channel keeping at most `capacity` chunks (at least one).
    explicit ChunkSender(std::size_t capacity);
    ChunkSender(const ChunkSender& other);
    ChunkSender& operator=(const ChunkSender& other);
    ChunkSender(ChunkSender&&) noexcept = default;
    ChunkSender& operator=(ChunkSender&&) noexcept;
    ~ChunkSender();

    // Queues the chunk for every current receiver; false (and the chunk is
    // dropped) when there is none.
    bool send(CaptureChunk chunk) const;
    // A new receiver, woken at its first chunk.
    ChunkReceiver subscribe(ChunkWaker waker) const;
    std::size_t subscriber_count() const;

private:
    void release();
    std::shared_ptr<ChunkChannelCore> core_;
};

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
