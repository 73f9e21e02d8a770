// Connections on the WebSocket port that are neither a pad nor a blob
// transfer yet: still being sniffed, in their opening handshake, or still
// sending a blob request's head. Each
// holds a descriptor and a task while it says nothing, so their number is
// bounded per peer address and in total. When a new connection would break
// a bound, the OLDEST pending one (of that address, then of all) is evicted,
// never the newcomer: a real pad behind a flood of silent sockets from its
// own address still gets in, and a flood only ever holds the last few.
//
// The same bounds serve connections that go on counting once they are
// under way (relay sessions): a settled connection is never evicted, and
// when only settled ones hold a bound, the newcomer is the one refused.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "link/link_limits.hpp"

namespace vl {

struct PendingLimits {
    std::size_t per_address = kMaxPendingPerAddress;
    std::size_t total = kMaxPendingTotal;
};

class PendingConnections;

// Held by a connection task while it is pending; releasing it (explicitly,
// or by its destructor) ends the pending state. Release it before the
// socket is closed or handed on: eviction acts on the socket until then.
class PendingTicket {
public:
    PendingTicket(PendingTicket&& other) noexcept;
    PendingTicket& operator=(PendingTicket&&) = delete;
    ~PendingTicket();

    // True once the connection was evicted to make room for a newer one,
    // or (right after `admit`) when it was refused.
    bool evicted() const { return evicted_->load(); }
    void release();
    // Keeps the connection counted but never evicts it from now on.
    void settle();

private:
    friend class PendingConnections;
    PendingTicket(PendingConnections& owner, std::uint64_t id, std::shared_ptr<std::atomic<bool>> evicted);

    PendingConnections* owner_;
    std::uint64_t id_;
    std::shared_ptr<std::atomic<bool>> evicted_;
};

class PendingConnections {
public:
    // Bounds below one are taken as one: the newcomer is never the one evicted.
    explicit PendingConnections(PendingLimits limits = {});
    PendingConnections(const PendingConnections&) = delete;
    PendingConnections& operator=(const PendingConnections&) = delete;

    // Admits a connection from `address` (the IP address, without port).
    // Each connection evicted to keep the bounds is marked so and its `evict`
    // is called, under the lock, so that its task cannot close the socket
    // meanwhile; `evict` must only wake that task up (a shutdown), quickly.
    // A newcomer that only settled connections stand in the way of is
    // refused: its ticket comes back evicted, its `evict` not called.
    PendingTicket admit(const std::string& address, std::function<void()> evict);

    std::size_t pending_count();

    // Evicts the oldest pending connection that has not settled, to make
    // room for a newer one when descriptors run short; false when there is none.
    bool evict_oldest();

private:
    friend class PendingTicket;
    struct Entry {
        std::string address;
        std::function<void()> evict;
        std::shared_ptr<std::atomic<bool>> evicted;
        bool settled = false;
    };
    void release(std::uint64_t id);
    void settle(std::uint64_t id);
    // Evicts the oldest entry of `ids` that has not settled, the newcomer
    // aside; false when there is none.
    template <class Ids, class IdOf>
    bool evict_first_unsettled(const Ids& ids, IdOf id_of, std::uint64_t newcomer);
    void evict_locked(std::uint64_t id);
    void forget_locked(std::uint64_t id);

    const PendingLimits limits_;
    std::mutex lock_;
    std::uint64_t next_id_ = 1;                                        // admission order
    std::map<std::uint64_t, Entry> entries_;                           // oldest first
    std::unordered_map<std::string, std::set<std::uint64_t>> by_address_;  // oldest first per address
};

}  // namespace vl
