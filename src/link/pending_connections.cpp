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

void PendingTicket::settle() {
    if (owner_) owner_->settle(id_);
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
    auto itself = [](std::uint64_t each) { return each; };
    auto key = [](const auto& entry) { return entry.first; };
    bool admitted = true;
    while (admitted && same_address.size() > limits_.per_address) {
        admitted = evict_first_unsettled(same_address, itself, id);
    }
    while (admitted && entries_.size() > limits_.total) admitted = evict_first_unsettled(entries_, key, id);
    if (!admitted) {
        evicted->store(true);
        forget_locked(id);
    }
    return PendingTicket(*this, id, std::move(evicted));
}

template <class Ids, class IdOf>
bool PendingConnections::evict_first_unsettled(const Ids& ids, IdOf id_of, std::uint64_t newcomer) {
    for (const auto& each : ids) {
        std::uint64_t id = id_of(each);
        if (id == newcomer || entries_.at(id).settled) continue;
        evict_locked(id);
        return true;
    }
    return false;
}

bool PendingConnections::evict_oldest() {
    std::lock_guard guard(lock_);
    for (const auto& [id, entry] : entries_) {
        if (entry.settled) continue;
        evict_locked(id);
        return true;
    }
    return false;
}

void PendingConnections::settle(std::uint64_t id) {
    std::lock_guard guard(lock_);
    if (auto found = entries_.find(id); found != entries_.end()) found->second.settled = true;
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
