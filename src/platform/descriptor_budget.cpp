#include "platform/descriptor_budget.hpp"

namespace vl {

std::size_t connection_share_of(std::size_t open_files) {
    if (open_files >= 2 * kDescriptorReserve) return open_files - kDescriptorReserve;
    return open_files / 2;
}

DescriptorBudget::DescriptorBudget(std::size_t limit)
    : limit_(limit), used_(std::make_shared<std::atomic<std::size_t>>(0)) {}

std::optional<DescriptorShare> DescriptorBudget::try_take() { return take(limit_); }

std::optional<DescriptorShare> DescriptorBudget::take_beyond() { return take(limit_ + kDescriptorOvercommit); }

std::optional<DescriptorShare> DescriptorBudget::take(std::size_t bound) {
    std::size_t now = used_->load();
    do {
        if (now >= bound) return std::nullopt;
    } while (!used_->compare_exchange_weak(now, now + 1));
    return DescriptorShare(used_);
}

}  // namespace vl
