// The sources that a connection's writer takes its texts from, besides the
// hub: the disconnect signal and the queues of texts meant for this pad
// alone. Each one calls the connection's waker when it has something; the
// writer then takes it without waiting. Safe from any thread.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "link/broadcast_channel.hpp"
#include "link/link_limits.hpp"

namespace vl {

// A wake-up signal that holds at most one pending signal: a signal given
// while nobody is looking is kept until it is taken.
class KickSignal {
public:
    void signal();
    // Whether a signal was pending; clears it.
    bool take();
    // The waker to call on every signal (and at once when one is pending).
    void set_waker(Waker waker);

private:
    std::mutex lock_;
    bool pending_ = false;
    Waker waker_;
};

// A bounded queue of encoded texts. Once closed it takes nothing more and
// lets its waker go, so that senders kept elsewhere hold no connection alive.
// A push beyond the limit drops what waits, closes the queue and marks it
// overflowed, for the connection to end.
class TextQueue {
public:
    explicit TextQueue(Waker waker, std::size_t limit = kQueuedTextLimit)
        : waker_(std::move(waker)), limit_(limit) {}

    // False once the queue is closed.
    bool push(std::string text);
    std::optional<std::string> pop();
    std::size_t size() const;
    void close();
    bool overflowed() const;

private:
    void close_locked();

    mutable std::mutex lock_;
    // A list holds no memory while empty, as a pad's queues are nearly
    // always; a deque would keep a block of its own for each of them.
    std::list<std::string> texts_;
    bool closed_ = false;
    bool overflowed_ = false;
    Waker waker_;
    std::size_t limit_;
};

// The sending side of a connection's outbox (the TextQueue of texts for that
// pad alone): clip handlers reply to their own pad through a clone of it.
// Sending after the connection ended is refused.
class OutboxSender {
public:
    OutboxSender() = default;
    explicit OutboxSender(std::shared_ptr<TextQueue> queue) : queue_(std::move(queue)) {}

    bool send(std::string text) const { return queue_ && queue_->push(std::move(text)); }

private:
    std::shared_ptr<TextQueue> queue_;
};

}  // namespace vl
