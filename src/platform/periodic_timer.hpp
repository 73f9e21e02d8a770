// A timer that ticks once per period on the runtime. Ticks that were missed
// (the machine slept, or the task was held up) are skipped, not made up: the
// late tick fires once and the next one keeps to the original beat.
#pragma once

#include <chrono>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

namespace vl {

using SteadyInstant = std::chrono::steady_clock::time_point;

// The deadline after `deadline` (which has just fired) on its beat of
// `period` that is later than `now`. A period of zero or less gives `now`. Pure.
SteadyInstant next_tick_deadline(SteadyInstant deadline, std::chrono::milliseconds period, SteadyInstant now);

class PeriodicTimer {
public:
    // The first tick fires at once.
    PeriodicTimer(boost::asio::any_io_executor executor, std::chrono::milliseconds period);

    // Waits for the next tick.
    boost::asio::awaitable<void> tick();

    // A new period; the next tick comes one full period from now.
    void restart(std::chrono::milliseconds period);

    std::chrono::milliseconds period() const { return period_; }

private:
    boost::asio::steady_timer timer_;
    std::chrono::milliseconds period_;
    SteadyInstant deadline_;
};

}  // namespace vl
