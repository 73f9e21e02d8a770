#include "actions/metrics_feed.hpp"

#include <chrono>
#include <cmath>
#include <exception>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "actions/feed_layout.hpp"
#include "actions/monitor_interval.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/link_state.hpp"
#include "platform/periodic_timer.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "platform/sysinfo.hpp"

namespace vl {
namespace {

// So that the first CPU figure spans at least this much time.
constexpr std::chrono::milliseconds kFirstSampleDelay{200};

Json figure(float value) { return std::isfinite(value) ? Json(static_cast<double>(value)) : Json(nullptr); }

}  // namespace

Json metric_update_payload(float cpu_percent, float ram_percent) {
    return Json{{"cpu_percent", figure(cpu_percent)}, {"ram_percent", figure(ram_percent)}};
}

boost::asio::awaitable<std::uint64_t> monitor_interval_ms(App& app, const ConfigDir& config_dir) {
    try {
        std::uint64_t interval = co_await run_blocking(app.runtime.blocking_pool(), [&app, &config_dir] {
            return monitor_interval_of_layout(read_layout_document(app.core.layout, config_dir));
        });
        co_return interval;
    } catch (const std::exception&) {
        co_return kDefaultMonitorIntervalMs;
    }
}

boost::asio::awaitable<void> metrics_task(App& app, ConfigDir config_dir) {
    SystemInfoReader reader(*app.ports.sysinfo);
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer first_delay(executor, kFirstSampleDelay);
    co_await first_delay.async_wait(boost::asio::use_awaitable);

    std::uint64_t period = co_await monitor_interval_ms(app, config_dir);
    PeriodicTimer timer(executor, std::chrono::milliseconds(period));
    unsigned samples = 0;
    for (;;) {
        co_await timer.tick();
        float cpu = reader.refresh_cpu_percent();
        float ram = reader.memory_percent();
        co_await app.link->WS_HUB.broadcast_message("metric_update", metric_update_payload(cpu, ram));
        if (++samples < kMetricSamplesPerLayoutRead) continue;
        samples = 0;
        std::uint64_t next = co_await monitor_interval_ms(app, config_dir);
        if (next == period) continue;
        period = next;
        timer.restart(std::chrono::milliseconds(period));
    }
}

}  // namespace vl
