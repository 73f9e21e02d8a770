// The metrics feed: CPU and memory load sent to every pad as
// "metric_update", from start-up on, at the period that the monitor buttons
// ask for.
#pragma once

#include <cstdint>

#include <boost/asio/awaitable.hpp>

#include "core/prefs.hpp"
#include "util/json.hpp"

namespace vl {

struct App;
class Runtime;

// Samples between two reads of the monitor buttons' period.
inline constexpr unsigned kMetricSamplesPerLayoutRead = 30;

// {"cpu_percent", "ram_percent"}: single-precision figures written as the
// doubles they widen to (a non-finite one as null). Pure.
Json metric_update_payload(float cpu_percent, float ram_percent);

// The period from layout.json, read on the blocking pool.
boost::asio::awaitable<std::uint64_t> monitor_interval_ms(App& app, const ConfigDir& config_dir);

// Never returns. The first sample about 200 ms after the start, then one per
// period; the period is read again after every 30 samples, and a new one
// starts a full period after that read. Ticks missed while the machine slept
// or the task was held up are skipped.
boost::asio::awaitable<void> metrics_task(App& app, ConfigDir config_dir);

}  // namespace vl
