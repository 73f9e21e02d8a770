#include "audio/capture_chunks.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vl {

struct ChunkChannelCore {
    struct Slot {
        CaptureChunk chunk;
        std::uint64_t position = 0;
        std::size_t unread = 0;  // receivers that still have to take it
    };
    struct Receiver {
        ChunkWaker waker;
        std::uint64_t next = 0;         // the next chunk it takes
        std::size_t queued_bytes = 0;   // of the chunks from `next` on
        std::size_t wake_bytes = 1;
        bool woken = false;             // told, and not yet found the queue empty
    };

    explicit ChunkChannelCore(std::size_t capacity) : slots(std::max<std::size_t>(capacity, 1)) {}

    Slot& slot(std::uint64_t seq) { return slots[seq % slots.size()]; }

    void mark_read(std::uint64_t seq) {
        Slot& s = slot(seq);
        if (s.unread > 0 && --s.unread == 0) s.chunk.reset();
    }

    // The receiver's queue from `from` on is gone: it was read or skipped.
    void drop_queue(Receiver& r, std::uint64_t from) {
        for (std::uint64_t seq = std::max(from, tail); seq < head; ++seq) mark_read(seq);
        r.next = head;
        r.queued_bytes = 0;
    }

    // A receiver whose oldest chunk was dropped restarts at the oldest kept.
    std::uint64_t catch_up(Receiver& r) {
        if (r.next >= tail) return 0;
        std::uint64_t lost = tail - r.next;
        r.next = tail;
        r.queued_bytes = 0;
        for (std::uint64_t seq = tail; seq < head; ++seq) r.queued_bytes += slot(seq).chunk->size();
        return lost;
    }

    // Whether the receiver is to be woken now (and marked as woken).
    static bool due(Receiver& r, bool lost) {
        if (r.woken || !r.waker) return false;
        if (!lost && r.queued_bytes < r.wake_bytes) return false;
        r.woken = true;
        return true;
    }

    std::vector<ChunkWaker> all_wakers() const {
        std::vector<ChunkWaker> out;
        for (const auto& [id, r] : receivers) out.push_back(r.waker);
        return out;
    }

    std::mutex lock;
    std::vector<Slot> slots;
    std::uint64_t tail = 0;  // the oldest chunk kept
    std::uint64_t head = 0;  // the next chunk sent
    std::uint64_t next_position = 0;
    std::size_t senders = 1;
    std::uint64_t next_receiver = 1;
    std::unordered_map<std::uint64_t, Receiver> receivers;
};

namespace {

void wake_all(const std::vector<ChunkWaker>& wakers) {
    for (const auto& waker : wakers) {
        if (waker) waker();
    }
}

}  // namespace

ChunkSender::ChunkSender(std::size_t capacity) : core_(std::make_shared<ChunkChannelCore>(capacity)) {}

ChunkSender::ChunkSender(const ChunkSender& other) : core_(other.core_) {
    if (!core_) return;
    std::lock_guard guard(core_->lock);
    ++core_->senders;
}

ChunkSender& ChunkSender::operator=(const ChunkSender& other) {
    if (this != &other) *this = ChunkSender(other);
    return *this;
}

ChunkSender& ChunkSender::operator=(ChunkSender&& other) noexcept {
    if (this != &other) {
        release();
        core_ = std::move(other.core_);
    }
    return *this;
}

ChunkSender::~ChunkSender() { release(); }

void ChunkSender::release() {
    if (!core_) return;
    std::vector<ChunkWaker> to_wake;
    {
        std::lock_guard guard(core_->lock);
        // The last sender closes the channel: every receiver must hear of it.
        if (--core_->senders == 0) to_wake = core_->all_wakers();
    }
    wake_all(to_wake);
    core_.reset();
}

bool ChunkSender::send(CaptureChunk chunk) const {
    std::vector<ChunkWaker> to_wake;
    {
        std::lock_guard guard(core_->lock);
        ChunkChannelCore& c = *core_;
        std::uint64_t position = std::exchange(c.next_position, c.next_position + chunk->size());
        if (c.receivers.empty()) return false;
        if (c.head - c.tail == c.slots.size()) {
            c.slot(c.tail).chunk.reset();
            c.slot(c.tail).unread = 0;
            ++c.tail;
        }
        c.slot(c.head) = {chunk, position, c.receivers.size()};
        ++c.head;
        for (auto& [id, r] : c.receivers) {
            r.queued_bytes += chunk->size();
            if (ChunkChannelCore::due(r, r.next < c.tail)) to_wake.push_back(r.waker);
        }
    }
    wake_all(to_wake);
    return true;
}

ChunkReceiver ChunkSender::subscribe(ChunkWaker waker) const {
    std::lock_guard guard(core_->lock);
    std::uint64_t id = core_->next_receiver++;
    ChunkChannelCore::Receiver receiver;
    receiver.waker = std::move(waker);
    receiver.next = core_->head;
    core_->receivers.emplace(id, std::move(receiver));
    return ChunkReceiver(core_, id);
}

std::size_t ChunkSender::subscriber_count() const {
    std::lock_guard guard(core_->lock);
    return core_->receivers.size();
}

ChunkReceiver::~ChunkReceiver() {
    if (!core_) return;
    std::lock_guard guard(core_->lock);
    auto found = core_->receivers.find(id_);
    if (found == core_->receivers.end()) return;
    core_->drop_queue(found->second, found->second.next);
    core_->receivers.erase(found);
}

std::uint64_t ChunkReceiver::skip_queued() {
    std::lock_guard guard(core_->lock);
    ChunkChannelCore::Receiver& r = core_->receivers.at(id_);
    std::uint64_t from = std::max(r.next, core_->tail);
    std::uint64_t skipped = core_->head - from;
    core_->drop_queue(r, from);
    return skipped;
}

ChunkReceive ChunkReceiver::try_receive() {
    std::lock_guard guard(core_->lock);
    ChunkChannelCore& c = *core_;
    ChunkChannelCore::Receiver& r = c.receivers.at(id_);
    if (std::uint64_t lost = c.catch_up(r)) return {ChunkReceive::Kind::lagged, nullptr, 0, lost};
    if (r.next < c.head) {
        ChunkChannelCore::Slot& s = c.slot(r.next);
        ChunkReceive message{ChunkReceive::Kind::message, s.chunk, s.position, 0};
        r.queued_bytes -= s.chunk->size();
        c.mark_read(r.next++);
        return message;
    }
    if (c.senders == 0) return {ChunkReceive::Kind::closed, nullptr, 0, 0};
    r.woken = false;
    return {};
}

void ChunkReceiver::wake_after(std::size_t bytes) {
    ChunkWaker waker;
    {
        std::lock_guard guard(core_->lock);
        ChunkChannelCore::Receiver& r = core_->receivers.at(id_);
        r.wake_bytes = std::max<std::size_t>(bytes, 1);
        if (ChunkChannelCore::due(r, false)) waker = r.waker;
    }
    if (waker) waker();
}

StopSender::StopSender(std::shared_ptr<StopQueueCore> core) : core_(std::move(core)) {
    std::lock_guard guard(core_->lock);
    ++core_->senders;
}

StopSender::StopSender(const StopSender& other) : StopSender(other.core_) {}

StopSender::~StopSender() {
    if (!core_) return;
    {
        std::lock_guard guard(core_->lock);
        --core_->senders;
    }
    core_->changed.notify_all();
}

void StopSender::send() const {
    {
        std::lock_guard guard(core_->lock);
        core_->signalled = true;
    }
    core_->changed.notify_all();
}

bool StopReceiver::try_take() const {
    std::lock_guard guard(core_->lock);
    return stopped_locked();
}

bool StopReceiver::wait_for(std::chrono::milliseconds timeout) const {
    std::unique_lock guard(core_->lock);
    return core_->changed.wait_for(guard, timeout, [this] { return stopped_locked(); });
}

std::pair<StopSender, StopReceiver> make_stop_queue() {
    auto core = std::make_shared<StopQueueCore>();
    return {StopSender(core), StopReceiver(core)};
}

}  // namespace vl
