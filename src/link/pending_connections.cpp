#include "link/pending_connections.hpp"

#include <algorithm>
#include <utility>

namespace vl {

PendingTicket::PendingTicket(PendingConnections& owner, std::uint64_t id, std::shared_ptr<std::atomic<bool>> evicted)
    : owner_(&owner), id_(id), evicted_(std::move(evicted)) {}

PendingTicket::PendingTicket(PendingTicket&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), id_(other.id_), evicted_(other.evicted_) {}

PendingTicket::~PendingTicket() { release(); }

void PendingTicket::release() {
    if (PendingConnections* owner = std::exchange(owner_, nullptr)) owner->release(id_);
}

PendingConnections::PendingConnections(PendingLimits limits)
    : limits_{std::max<std::size_t>(1, limits.per_address), std::max<std::size_t>(1, limits.total)} {}

PendingTicket PendingConnections::admit(const std::string& address, std::function<void()> evict) {
    auto evicted = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard guard(lock_);
    std::uint64_t id = next_id_++;
    entries_.emplace(id, Entry{address, std::move(evict), evicted});
    std::set<std::uint64_t>& same_address = by_address_[address];
    same_address.insert(id);
    while (same_address.size() > limits_.per_address) evict_locked(*same_address.begin());
    while (entries_.size() > limits_.total) evict_locked(entries_.begin()->first);
    return PendingTicket(*this, id, std::move(evicted));
}

std::size_t PendingConnections::pending_count() {
    std::lock_guard guard(lock_);
    return entries_.size();
}

void PendingConnections::release(std::uint64_t id) {
    std::lock_guard guard(lock_);
    forget_locked(id);
}

void PendingConnections::evict_locked(std::uint64_t id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    found->second.evicted->store(true);
    if (found->second.evict) found->second.evict();
    forget_locked(id);
}

void PendingConnections::forget_locked(std::uint64_t id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    auto same_address = by_address_.find(found->second.address);
    same_address->second.erase(id);
    if (same_address->second.empty()) by_address_.erase(same_address);
    entries_.erase(found);
}

}  // namespace vl
