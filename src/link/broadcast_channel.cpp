#include "link/broadcast_channel.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vl {

struct BroadcastChannelCore {
    struct Slot {
        SharedText text;
        std::size_t unread = 0;  // subscribers that still have to take it
    };

    BroadcastChannelCore(std::size_t capacity, std::size_t capacity_bytes)
        : slots(std::max<std::size_t>(capacity, 1)), capacity_bytes(capacity_bytes) {}

    std::uint64_t oldest_kept() const { return tail; }
    Slot& slot(std::uint64_t seq) { return slots[seq % slots.size()]; }

    // Marks one text as taken by one subscriber, freeing it after the last.
    void mark_read(std::uint64_t seq) {
        Slot& s = slot(seq);
        if (s.unread > 0 && --s.unread == 0) free_text(s);
    }

    void free_text(Slot& s) {
        if (s.text) kept_bytes -= s.text->size();
        s.text.reset();
        s.unread = 0;
    }

    // Keeps the text as the newest, dropping the oldest while there are too
    // many or, the newest aside, too many bytes of them.
    void keep(SharedText text, std::size_t readers) {
        if (head - tail == slots.size()) free_text(slot(tail++));
        Slot& newest = slot(head++);
        kept_bytes += text->size();
        newest.text = std::move(text);
        newest.unread = readers;
        while (kept_bytes - newest.text->size() > capacity_bytes && tail + 1 < head) free_text(slot(tail++));
    }

    std::vector<Waker> wakers() const {
        std::vector<Waker> out;
        out.reserve(subscribers.size());
        for (const auto& [id, waker] : subscribers) out.push_back(waker);
        return out;
    }

    std::mutex lock;
    std::vector<Slot> slots;
    const std::size_t capacity_bytes;
    std::size_t kept_bytes = 0;  // of the texts still held
    std::uint64_t tail = 0;      // sequence number of the oldest text kept
    std::uint64_t head = 0;      // sequence number of the next text sent
    std::size_t senders = 1;
    std::uint64_t next_subscriber = 1;
    std::unordered_map<std::uint64_t, Waker> subscribers;
};

namespace {

void wake_all(const std::vector<Waker>& wakers) {
    for (const auto& waker : wakers) {
        if (waker) waker();
    }
}

}  // namespace

BroadcastSender::BroadcastSender(std::size_t capacity, std::size_t capacity_bytes)
    : core_(std::make_shared<BroadcastChannelCore>(capacity, capacity_bytes)) {}

BroadcastSender::BroadcastSender(const BroadcastSender& other) : core_(other.core_) {
    if (!core_) return;
    std::lock_guard guard(core_->lock);
    ++core_->senders;
}

BroadcastSender& BroadcastSender::operator=(const BroadcastSender& other) {
    if (this != &other) *this = BroadcastSender(other);
    return *this;
}

BroadcastSender& BroadcastSender::operator=(BroadcastSender&& other) noexcept {
    if (this != &other) {
        release();
        core_ = std::move(other.core_);
    }
    return *this;
}

BroadcastSender::~BroadcastSender() { release(); }

void BroadcastSender::release() {
    if (!core_) return;
    std::vector<Waker> to_wake;
    {
        std::lock_guard guard(core_->lock);
        // The last sender closes the channel: every subscriber must hear of it.
        if (--core_->senders == 0) to_wake = core_->wakers();
    }
    wake_all(to_wake);
    core_.reset();
}

bool BroadcastSender::send(SharedText text) const {
    std::vector<Waker> to_wake;
    {
        std::lock_guard guard(core_->lock);
        if (core_->subscribers.empty()) return false;
        core_->keep(std::move(text), core_->subscribers.size());
        to_wake = core_->wakers();
    }
    wake_all(to_wake);
    return true;
}

BroadcastReceiver BroadcastSender::subscribe(Waker waker) const {
    std::lock_guard guard(core_->lock);
    std::uint64_t id = core_->next_subscriber++;
    core_->subscribers.emplace(id, std::move(waker));
    return BroadcastReceiver(core_, id, core_->head);
}

std::size_t BroadcastSender::subscriber_count() const {
    std::lock_guard guard(core_->lock);
    return core_->subscribers.size();
}

BroadcastReceiver::BroadcastReceiver(std::shared_ptr<BroadcastChannelCore> core, std::uint64_t id,
                                     std::uint64_t next)
    : core_(std::move(core)), id_(id), next_(next) {}

BroadcastReceiver::~BroadcastReceiver() {
    if (!core_) return;
    std::lock_guard guard(core_->lock);
    for (std::uint64_t seq = std::max(next_, core_->oldest_kept()); seq < core_->head; ++seq) core_->mark_read(seq);
    core_->subscribers.erase(id_);
}

std::uint64_t BroadcastReceiver::skip_queued() {
    std::lock_guard guard(core_->lock);
    std::uint64_t from = std::max(next_, core_->oldest_kept());
    for (std::uint64_t seq = from; seq < core_->head; ++seq) core_->mark_read(seq);
    std::uint64_t skipped = core_->head - from;
    next_ = core_->head;
    return skipped;
}

BroadcastReceive BroadcastReceiver::try_receive() {
    std::lock_guard guard(core_->lock);
    if (std::uint64_t oldest = core_->oldest_kept(); next_ < oldest) {
        BroadcastReceive lag{BroadcastReceive::Kind::lagged, nullptr, oldest - next_};
        next_ = oldest;
        return lag;
    }
    if (next_ < core_->head) {
        BroadcastReceive message{BroadcastReceive::Kind::message, core_->slot(next_).text, 0};
        core_->mark_read(next_++);
        return message;
    }
    if (core_->senders == 0) return {BroadcastReceive::Kind::closed, nullptr, 0};
    return {};
}

}  // namespace vl
