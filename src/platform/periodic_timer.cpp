#include "platform/periodic_timer.hpp"

#include <boost/asio/use_awaitable.hpp>

namespace vl {

SteadyInstant next_tick_deadline(SteadyInstant deadline, std::chrono::milliseconds period, SteadyInstant now) {
    if (period <= std::chrono::milliseconds::zero()) return now;
    SteadyInstant next = deadline + period;
    if (next > now) return next;
    auto missed = (now - deadline) / period;  // whole periods since the deadline
    return deadline + (missed + 1) * period;
}

PeriodicTimer::PeriodicTimer(boost::asio::any_io_executor executor, std::chrono::milliseconds period)
    : timer_(std::move(executor)), period_(period), deadline_(std::chrono::steady_clock::now()) {}

boost::asio::awaitable<void> PeriodicTimer::tick() {
    timer_.expires_at(deadline_);
    co_await timer_.async_wait(boost::asio::use_awaitable);
    deadline_ = next_tick_deadline(deadline_, period_, std::chrono::steady_clock::now());
}

void PeriodicTimer::restart(std::chrono::milliseconds period) {
    period_ = period;
    deadline_ = std::chrono::steady_clock::now() + period;
}

}  // namespace vl
