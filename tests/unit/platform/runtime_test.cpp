#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "platform/port_selection.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/headless/main_loop.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

// Waits in the blocking pool until a second task, which needs the runtime's
// only worker, has run: that can happen only if the waiting task let go of it.
asio::awaitable<bool> blocking_job_frees_the_worker(Runtime& runtime) {
    std::promise<void> other_ran;
    auto ran = other_ran.get_future();
    asio::post(runtime.io(), [&] { other_ran.set_value(); });
    bool released = co_await run_blocking(runtime.blocking_pool(), [&] { return ran.wait_for(5s) == std::future_status::ready; });
    co_return released;
}

asio::awaitable<std::string> failing_blocking_job(Runtime& runtime) {
    try {
        co_await run_blocking(runtime.blocking_pool(), []() -> int { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& e) {
        co_return e.what();
    }
    co_return "no exception";
}

asio::awaitable<std::pair<std::thread::id, int>> on_loop(MainLoop& loop) {
    std::thread::id ran_on;
    int value = co_await await_on([&loop](auto job) {
        auto shared = std::make_shared<decltype(job)>(std::move(job));
        loop.post([shared] { (*shared)(); });
    }, [&] { ran_on = std::this_thread::get_id(); return 42; });
    co_return std::pair{ran_on, value};
}

// Counts the destructions of the one live instance; moved-from copies do not count.
struct OwnedByJob {
    std::shared_ptr<int> live_destroyed;
    bool live = true;
    explicit OwnedByJob(std::shared_ptr<int> counter) : live_destroyed(std::move(counter)) {}
    OwnedByJob(OwnedByJob&& other) noexcept : live_destroyed(other.live_destroyed), live(other.live) { other.live = false; }
    OwnedByJob(const OwnedByJob&) = delete;
    ~OwnedByJob() {
        if (live) ++*live_destroyed;
    }
};

asio::awaitable<int> job_owning_a_value(Runtime& runtime, std::shared_ptr<int> counter) {
    auto job = [owned = OwnedByJob(counter)] { return owned.live ? 1 : 0; };
    int value = co_await run_blocking(runtime.blocking_pool(), std::move(job));
    auto pending = run_blocking(runtime.blocking_pool(), [owned = OwnedByJob(counter)] { (void)owned; });
    co_await std::move(pending);
    co_return value;
}

TEST(Runtime, AwaitedBlockingWorkDoesNotHoldTheWorker) {
    Runtime runtime(1, 1);
    auto done = asio::co_spawn(runtime.io(), blocking_job_frees_the_worker(runtime), asio::use_future);
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(done.get());
}

TEST(Runtime, AJobsOwnedCapturesAreDestroyedOnce) {
    Runtime runtime(1, 1);
    auto counter = std::make_shared<int>(0);
    EXPECT_EQ(asio::co_spawn(runtime.io(), job_owning_a_value(runtime, counter), asio::use_future).get(), 1);
    runtime.stop();
    EXPECT_EQ(*counter, 2);
}

TEST(Runtime, ExceptionsOfBlockingWorkReachTheAwaiter) {
    Runtime runtime(1, 1);
    EXPECT_EQ(asio::co_spawn(runtime.io(), failing_blocking_job(runtime), asio::use_future).get(), "boom");
}

TEST(Runtime, AwaitOnRunsTheClosureOnTheMainLoopThread) {
    Runtime runtime(1, 1);
    MainLoop loop;
    auto result = asio::co_spawn(runtime.io(), on_loop(loop), asio::use_future);
    std::thread quitter([&] {
        result.wait();
        loop.quit(0);
    });
    EXPECT_EQ(loop.run(), 0);
    quitter.join();
    auto [ran_on, value] = result.get();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(value, 42);
}

// A gate that jobs wait at until it is opened.
class Gate {
public:
    void open() {
        std::lock_guard guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Work that blocks for long does not keep other work from a thread: the pool
// grows while all of its threads are busy, up to its cap, and idle threads end.
TEST(BlockingPool, GrowsWhileBusyAndShrinksWhenIdle) {
    BlockingPool pool(4, 50ms);
    Gate gate;
    std::atomic<int> started = 0;
    for (int i = 0; i < 3; ++i) {
        asio::post(pool, [&] {
            ++started;
            gate.wait();
        });
    }
    std::promise<void> quick;
    pool.submit([&] { quick.set_value(); });
    EXPECT_EQ(quick.get_future().wait_for(10s), std::future_status::ready) << "short work waited behind slow work";
    EXPECT_EQ(pool.thread_count(), 4u);

    gate.open();
    EXPECT_EQ(started.load(), 3);
    for (int i = 0; i < 1000 && pool.thread_count() > 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(pool.thread_count(), 0u) << "idle threads end";

    std::promise<void> later;
    pool.submit([&] { later.set_value(); });
    EXPECT_EQ(later.get_future().wait_for(10s), std::future_status::ready) << "a thread starts again";
}

TEST(BlockingPool, AtItsCapWorkWaitsForAThread) {
    BlockingPool pool(2, 10s);
    Gate gate;
    for (int i = 0; i < 2; ++i) pool.submit([&] { gate.wait(); });
    std::promise<void> third;
    pool.submit([&] { third.set_value(); });
    EXPECT_EQ(pool.thread_count(), 2u);
    gate.open();
    EXPECT_EQ(third.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(pool.thread_count(), 2u);
}

TEST(MainLoop, RunsJobsInOrderUntilQuit) {
    MainLoop loop;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) loop.post([&, i] { seen.push_back(i); });
    loop.post([&] { loop.quit(7); });
    loop.post([&] { seen.push_back(99); });
    EXPECT_EQ(loop.run(), 7);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(PortSelection, SimulationListParsing) {
    struct Case {
        const char* list;
        const char* port;
        bool simulated;
    } cases[] = {
        {"", "input", false},          {"all", "input", true},         {"input", "input", true},
        {"volume,input", "input", true}, {"volume, input ", "input", true}, {"inputs", "input", false},
        {"volume", "input", false},    {",,", "input", false},          {"ALL", "input", false},
    };
    for (const auto& c : cases) EXPECT_EQ(simulation_requested(c.list, c.port), c.simulated) << c.list;
}

}  // namespace
}  // namespace vl
