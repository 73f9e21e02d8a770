#include "actions/custom_schedule.hpp"

namespace vl {

bool InFlightSet::try_insert(const std::string& id) {
    std::lock_guard guard(lock_);
    return ids_.insert(id).second;
}

void InFlightSet::remove(const std::string& id) {
    std::lock_guard guard(lock_);
    ids_.erase(id);
}

bool InFlightSet::contains(const std::string& id) {
    std::lock_guard guard(lock_);
    return ids_.contains(id);
}

void CustomSchedule::pause() { next_due_.clear(); }

bool CustomSchedule::table_stale(Instant now) const {
    return !table_read_at_ || now - *table_read_at_ >= kCustomLayoutMaxAge;
}

void CustomSchedule::replace_table(CustomButtonTable table, Instant now) {
    table_ = std::move(table);
    std::erase_if(next_due_, [this](const auto& entry) { return !table_.contains(entry.first); });
    table_read_at_ = now;
}

std::vector<CustomRead> CustomSchedule::start_due_reads(Instant now, InFlightSet& in_flight) {
    std::vector<CustomRead> reads;
    for (const auto& [id, button] : table_) {
        auto due = next_due_.find(id);
        if (due != next_due_.end() && now < due->second) continue;
        if (!in_flight.try_insert(id)) continue;
        next_due_[id] = now + button.interval;
        reads.push_back(CustomRead{id, button.command});
    }
    return reads;
}

}  // namespace vl
