// The share of the process's open descriptors that connections from the
// network may hold (pad and blob connections on the WebSocket port, relay
// sessions). The rest, kDescriptorReserve, stays for what must always find
// a descriptor: the listeners' accepts, the dashboard and its connections,
// files, pipes of commands, the sound server. Counted, not looked up: a
// connection takes a share when it is accepted and gives it back when it
// closes. Safe from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

namespace vl {

// Descriptors never handed to connections from the network.
inline constexpr std::size_t kDescriptorReserve = 128;
// Of those, how many newcomers may hold while the connections shed for
// them are still closing (a burst of accepts outruns their tasks).
inline constexpr std::size_t kDescriptorOvercommit = 32;

// What connections may hold under a limit of `open_files` descriptors: all
// but the reserve, and never more than half of a limit that is too small
// to spare the reserve.
std::size_t connection_share_of(std::size_t open_files);

class DescriptorShare {
public:
    DescriptorShare(DescriptorShare&& other) noexcept : used_(std::move(other.used_)) {}
    DescriptorShare& operator=(DescriptorShare&&) = delete;
    ~DescriptorShare() {
        if (used_) used_->fetch_sub(1);
    }

private:
    friend class DescriptorBudget;
    explicit DescriptorShare(std::shared_ptr<std::atomic<std::size_t>> used) : used_(std::move(used)) {}
    std::shared_ptr<std::atomic<std::size_t>> used_;
};

class DescriptorBudget {
public:
    explicit DescriptorBudget(std::size_t limit);

    // A share, or nothing once `limit` are taken.
    std::optional<DescriptorShare> try_take();
    // A share past the limit, for a connection whose room another one that
    // was just shed is about to give back; nothing once kDescriptorOvercommit
    // are taken past it.
    std::optional<DescriptorShare> take_beyond();

    std::size_t limit() const { return limit_; }
    std::size_t in_use() const { return used_->load(); }

private:
    std::optional<DescriptorShare> take(std::size_t bound);

    std::size_t limit_;
    std::shared_ptr<std::atomic<std::size_t>> used_;
};

}  // namespace vl
