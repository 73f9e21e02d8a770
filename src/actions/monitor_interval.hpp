// The metrics feed's sampling period, from the monitor buttons of the active
// board's mirror at the top of the layout.
#pragma once

#include <cstdint>
#include <optional>

#include "util/json.hpp"

namespace vl {

inline constexpr std::uint64_t kDefaultMonitorIntervalMs = 5000;
inline constexpr std::uint64_t kMinMonitorIntervalMs = 1000;

// The shortest interval of the monitor buttons, raised to 1000 ms; 5000 ms
// when the layout is missing or none of its buttons counts. The buttons are
// those of the top-level "pages" when that is a non-empty array, else the
// top-level "buttons". Pure.
std::uint64_t monitor_interval_of_layout(const std::optional<Json>& layout);

}  // namespace vl
