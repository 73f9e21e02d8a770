// A bounded one-to-many channel of finished message texts. Each subscriber
// receives every text sent after it subscribed, in order; the channel keeps
// the last `capacity` texts, and of those no more than `capacity_bytes` of
// text (the newest always), so a subscriber that falls further behind loses
// the oldest and learns on its next receive how many it lost. A send with no
// subscriber is discarded. Nothing here waits: a subscriber is told through
// its waker that something may be ready and then takes it with try_receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vl {

using SharedText = std::shared_ptr<const std::string>;
// Called (from the sending thread, with no lock held) when a receive may
// find something; must only hand the news on.
using Waker = std::function<void()>;

struct BroadcastChannelCore;

struct BroadcastReceive {
    enum class Kind { empty, message, lagged, closed };
    Kind kind = Kind::empty;
    SharedText text;         // message
    std::uint64_t lost = 0;  // lagged: how many texts this subscriber missed
};

class BroadcastReceiver {
public:
    BroadcastReceiver(BroadcastReceiver&&) noexcept = default;
    // Not assigned: a plain move would leave the receiver it replaced
    // subscribed for good, each broadcast kept unread for it.
    BroadcastReceiver& operator=(BroadcastReceiver&&) = delete;
    ~BroadcastReceiver();

    // The next text, the news of a loss (after which the oldest kept text
    // follows), `closed` once no sender is left and everything was taken, or
    // `empty`.
    BroadcastReceive try_receive();
    // Skips every text queued for this subscriber, as if it had just
    // subscribed; how many it skipped.
    std::uint64_t skip_queued();

private:
    friend class BroadcastSender;
    BroadcastReceiver(std::shared_ptr<BroadcastChannelCore> core, std::uint64_t id, std::uint64_t next);

    std::shared_ptr<BroadcastChannelCore> core_;
    std::uint64_t id_ = 0;
    std::uint64_t next_ = 0;
};

class BroadcastSender {
public:
    // A new channel keeping at most `capacity` texts (at least one) and, of
    // the texts a subscriber still has to take, at most `capacity_bytes`
    // bytes beyond the newest text.
    explicit BroadcastSender(std::size_t capacity, std::size_t capacity_bytes = SIZE_MAX);
    BroadcastSender(const BroadcastSender& other);
    BroadcastSender& operator=(const BroadcastSender& other);
    BroadcastSender(BroadcastSender&&) noexcept = default;
    BroadcastSender& operator=(BroadcastSender&&) noexcept;
    ~BroadcastSender();

    // Queues the text for every current subscriber; false (and the text is
    // dropped) when there is none.
    bool send(SharedText text) const;
    BroadcastReceiver subscribe(Waker waker) const;
    std::size_t subscriber_count() const;

private:
    void release();
    std::shared_ptr<BroadcastChannelCore> core_;
};

}  // namespace vl
