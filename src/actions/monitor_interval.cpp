#include "actions/monitor_interval.hpp"

#include <algorithm>

#include "actions/feed_layout.hpp"

namespace vl {
namespace {

void take_shortest(const Json& buttons, std::optional<std::uint64_t>& shortest) {
    if (!buttons.is_array()) return;
    for (const Json& button : buttons) {
        if (!has_button_kind(button, "monitor")) continue;
        auto interval = feed_interval_ms(button, "monitorConfig");
        if (interval && (!shortest || *interval < *shortest)) shortest = interval;
    }
}

}  // namespace

std::uint64_t monitor_interval_of_layout(const std::optional<Json>& layout) {
    if (!layout || !layout->is_object()) return kDefaultMonitorIntervalMs;
    std::optional<std::uint64_t> shortest;
    auto pages = layout->find("pages");
    if (pages != layout->end() && pages->is_array() && !pages->empty()) {
        for (const Json& page : *pages) {
            if (page.is_object() && page.contains("buttons")) take_shortest(page.at("buttons"), shortest);
        }
    } else if (auto buttons = layout->find("buttons"); buttons != layout->end() && buttons->is_array()) {
        take_shortest(*buttons, shortest);
    } else {
        return kDefaultMonitorIntervalMs;
    }
    if (!shortest) return kDefaultMonitorIntervalMs;
    return std::max(*shortest, kMinMonitorIntervalMs);
}

}  // namespace vl
