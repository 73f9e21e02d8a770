// Connections on the WebSocket port that are neither a pad nor a blob
// transfer yet: still being sniffed, or in their opening handshake. Each
// holds a descriptor and a task while it says nothing, so their number is
// bounded per peer address and in total. When a new connection would break
// a bound, the OLDEST pending one (of that address, then of all) is evicted,
// never the newcomer: a real pad behind a flood of silent sockets from its
// own address still gets in, and a flood only ever holds the last few.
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

namespace vl {

// A pad needs one pending connection for a few milliseconds (its handshake),
// a blob transfer one until its first ten bytes are in. Even twenty pads of
// one household reconnecting at once, each with a few transfers starting,
// stay far below either bound; an address with more than 32 connections that
// say nothing is not a pad.
inline constexpr std::size_t kMaxPendingPerAddress = 32;
// Well under the descriptor limit (raised at start-up), so that pads, the
// dashboard and the relay always find descriptors left.
inline constexpr std::size_t kMaxPendingTotal = 512;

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

    // True once the connection was evicted to make room for a newer one.
    bool evicted() const { return evicted_->load(); }
    void release();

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
    PendingTicket admit(const std::string& address, std::function<void()> evict);

    std::size_t pending_count();

private:
    friend class PendingTicket;
    struct Entry {
        std::string address;
        std::function<void()> evict;
        std::shared_ptr<std::atomic<bool>> evicted;
    };
    void release(std::uint64_t id);
    void evict_locked(std::uint64_t id);
    void forget_locked(std::uint64_t id);

    const PendingLimits limits_;
    std::mutex lock_;
    std::uint64_t next_id_ = 1;                                        // admission order
    std::map<std::uint64_t, Entry> entries_;                           // oldest first
    std::unordered_map<std::string, std::set<std::uint64_t>> by_address_;  // oldest first per address
};

}  // namespace vl
