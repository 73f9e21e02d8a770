#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/periodic_timer.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

TEST(PeriodicTimer, MissedTicksAreSkippedNotMadeUp) {
    SteadyInstant t0 = SteadyInstant{} + 1000s;
    struct Case {
        const char* name;
        std::chrono::milliseconds now_after_deadline;
        std::chrono::milliseconds period;
        std::chrono::milliseconds next_after_deadline;
    } cases[] = {
        {"on time", 3ms, 1000ms, 1000ms},
        {"late but within the period", 999ms, 1000ms, 1000ms},
        {"exactly one period late", 1000ms, 1000ms, 2000ms},
        {"after a long stall", 10'500ms, 1000ms, 11'000ms},
        {"after a suspend of an hour", 3'600'001ms, 5000ms, 3'605'000ms},
        {"zero period", 40ms, 0ms, 40ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_tick_deadline(t0, c.period, t0 + c.now_after_deadline), t0 + c.next_after_deadline) << c.name;
    }
}

TEST(PeriodicTimer, FirstTickAtOnceThenEveryPeriodAndRestartWaitsAFullPeriod) {
    Runtime runtime(1, 1);
    auto elapsed = asio::co_spawn(
                       runtime.io(),
                       []() -> asio::awaitable<std::vector<std::chrono::steady_clock::duration>> {
                           PeriodicTimer timer(co_await asio::this_coro::executor, 100ms);
                           std::vector<std::chrono::steady_clock::duration> marks;
                           auto start = std::chrono::steady_clock::now();
                           for (int i = 0; i < 3; ++i) {
                               co_await timer.tick();
                               marks.push_back(std::chrono::steady_clock::now() - start);
                           }
                           timer.restart(150ms);
                           auto restarted = std::chrono::steady_clock::now();
                           co_await timer.tick();
                           marks.push_back(std::chrono::steady_clock::now() - restarted);
                           co_return marks;
                       }(),
                       asio::use_future)
                       .get();
    ASSERT_EQ(elapsed.size(), 4u);
    EXPECT_LT(elapsed[0], 100ms);
    EXPECT_GE(elapsed[1], 100ms);
    EXPECT_GE(elapsed[2], 200ms);
    EXPECT_GE(elapsed[3], 150ms);
}

}  // namespace
}  // namespace vl
