// The map under both clipboard stores: entries by id, each with an expiry,
// bounded in count and in bytes. An index ordered by expiry makes pruning
// cost only the entries that expire, and tells which entry is the oldest:
// when a bound is reached, the oldest entries are dropped first. Not
// locked: each store holds its own lock around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "util/clock.hpp"

namespace vl {

struct MapBounds {
    std::size_t max_entries = 0;
    std::size_t max_bytes = 0;
};

template <class T>
class ExpiringMap {
public:
    explicit ExpiringMap(MapBounds bounds) : bounds_(bounds) {}

    // Removes every entry whose expiry is not later than `now`.
    void prune(Clock::Monotonic now) {
        while (!order_.empty() && order_.begin()->first.first <= now) drop_oldest();
    }

    // Inserts or replaces the entry; returns how many of the oldest other
    // entries were dropped to keep within the bounds.
    std::size_t insert(const std::string& id, T value, std::size_t bytes, Clock::Monotonic expires) {
        erase(id);
        auto key = std::make_pair(expires, next_sequence_++);
        order_.emplace(key, id);
        entries_.emplace(id, Entry{std::move(value), bytes, key});
        bytes_ += bytes;
        std::size_t dropped = 0;
        while (entries_.size() > 1 && (entries_.size() > bounds_.max_entries || bytes_ > bounds_.max_bytes)) {
            drop_oldest();
            ++dropped;
        }
        return dropped;
    }

    T* find(const std::string& id) {
        auto found = entries_.find(id);
        return found == entries_.end() ? nullptr : &found->second.value;
    }

    // Moves the entry's expiry; false when there is none.
    bool renew(const std::string& id, Clock::Monotonic expires) {
        auto found = entries_.find(id);
        if (found == entries_.end()) return false;
        order_.erase(found->second.key);
        found->second.key = std::make_pair(expires, next_sequence_++);
        order_.emplace(found->second.key, id);
        return true;
    }

    void erase(const std::string& id) {
        auto found = entries_.find(id);
        if (found == entries_.end()) return;
        order_.erase(found->second.key);
        bytes_ -= found->second.bytes;
        entries_.erase(found);
    }

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }

private:
    void drop_oldest() {
        std::string id = order_.begin()->second;  // a copy: erase() removes the index entry
        erase(id);
    }

    using OrderKey = std::pair<Clock::Monotonic, std::uint64_t>;  // expiry, then insertion
    struct Entry {
        T value;
        std::size_t bytes;
        OrderKey key;
    };

    MapBounds bounds_;
    std::unordered_map<std::string, Entry> entries_;
    std::map<OrderKey, std::string> order_;
    std::size_t bytes_ = 0;
    std::uint64_t next_sequence_ = 0;
};

}  // namespace vl
