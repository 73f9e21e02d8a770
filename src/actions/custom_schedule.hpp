// When each custom button's command may run: at most once per interval,
// counted from the start of its previous read, never twice at once, and not
// at all while no pad is connected. Pure apart from the in-flight set's lock.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/custom_buttons.hpp"

namespace vl {

inline constexpr std::chrono::milliseconds kCustomPassPause{250};
inline constexpr std::chrono::seconds kCustomLayoutMaxAge{3};

// Ids whose command is running, shared by the feed and its reads.
class InFlightSet {
public:
    // Adds the id; false when it was there already.
    bool try_insert(const std::string& id);
    void remove(const std::string& id);
    bool contains(const std::string& id);

private:
    std::mutex lock_;
    std::set<std::string> ids_;
};

struct CustomRead {
    std::string id;
    std::string command;

    bool operator==(const CustomRead&) const = default;
};

class CustomSchedule {
public:
    using Instant = std::chrono::steady_clock::time_point;

    // No pad: forget when each button is due, so that every button is read
    // in the first pass once a pad is back. The table stays as it is.
    void pause();

    // Whether the table was never built or was built 3 s or more before `now`.
    bool table_stale(Instant now) const;

    // The rebuilt table; ids no longer in it lose their due time.
    void replace_table(CustomButtonTable table, Instant now);

    // The reads to start now, in the table's order: every button that is due
    // and not in flight. Each one is added to `in_flight` and is next due one
    // interval from now.
    std::vector<CustomRead> start_due_reads(Instant now, InFlightSet& in_flight);

    const CustomButtonTable& table() const { return table_; }

private:
    CustomButtonTable table_;
    std::map<std::string, Instant> next_due_;
    std::optional<Instant> table_read_at_;
};

}  // namespace vl
