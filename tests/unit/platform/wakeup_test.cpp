// The task wake-up: where a raised task goes on (at once on its own strand,
// queued from anywhere else), no lost or reordered news under raises from
// many threads, the deadline of `wait_until`, and a waiting task freed when
// its runtime ends.
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "platform/wakeup.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The task's one source: numbers put from any thread.
class Inbox {
public:
    void put(int value) {
        std::lock_guard guard(lock_);
        items_.push_back(value);
    }
    std::optional<int> take() {
        std::lock_guard guard(lock_);
        if (items_.empty()) return std::nullopt;
        int value = items_.front();
        items_.pop_front();
        return value;
    }

private:
    std::mutex lock_;
    std::deque<int> items_;
};

// A task that takes what the inbox holds, waiting on the wake-up between,
// until it has taken `count`; `taken` is what it took, in order.
struct Consumer {
    Consumer(asio::io_context& io, std::size_t count)
        : strand(asio::make_strand(io)), wake(std::make_shared<Wakeup>(strand)), count(count) {}

    void start() {
        asio::co_spawn(strand, run(), [this](std::exception_ptr) { finished.set_value(); });
    }

    asio::awaitable<void> run() {
        while (taken_count.load() < count) {
            wake->clear();
            if (auto value = inbox.take()) {
                taken.push_back(*value);
                taken_count.store(taken.size());
                continue;
            }
            waits.fetch_add(1);
            co_await wake->wait();
        }
    }

    void put_and_raise(int value) {
        inbox.put(value);
        wake->raise();
    }

    asio::any_io_executor strand;
    std::shared_ptr<Wakeup> wake;
    std::size_t count;
    Inbox inbox;
    std::vector<int> taken;  // touched by the task only
    std::atomic<std::size_t> taken_count{0};
    std::atomic<int> waits{0};
    std::promise<void> finished;
};

// Runs handlers until `done` holds, one at a time on this thread.
template <class Done>
void run_until(asio::io_context& io, Done done) {
    while (!done()) {
        if (io.stopped()) io.restart();  // it stops whenever it runs out of work
        io.run_one_for(1s);
    }
}

void poll(asio::io_context& io) {
    io.restart();
    io.poll();
}

TEST(Wakeup, WhereARaisedTaskGoesOn) {
    struct Case {
        const char* raised_from;
        bool on_the_tasks_strand;
        bool goes_on_before_the_raise_returns;
    };
    const Case cases[] = {
        {"its own strand, as its reader queuing a reply", true, true},
        {"another strand, as the hub sending a broadcast", false, false},
    };
    for (const auto& c : cases) {
        asio::io_context io;  // one thread: this one
        Consumer task(io, 1);
        task.start();
        run_until(io, [&] { return task.waits.load() == 1; });
        std::optional<bool> went_on_at_once;
        auto raiser = c.on_the_tasks_strand ? task.strand : asio::make_strand(io);
        asio::post(raiser, [&] {
            task.put_and_raise(1);
            went_on_at_once = task.taken_count.load() == 1;
        });
        run_until(io, [&] { return went_on_at_once.has_value(); });
        EXPECT_EQ(*went_on_at_once, c.goes_on_before_the_raise_returns) << c.raised_from;
        run_until(io, [&] { return task.taken_count.load() == 1; });
    }
}

TEST(Wakeup, ARaiseFromOutsideTheRuntimeIsQueuedOnTheTasksStrand) {
    asio::io_context io;
    Consumer task(io, 1);
    task.start();
    run_until(io, [&] { return task.waits.load() == 1; });
    std::thread([&] { task.put_and_raise(7); }).join();
    EXPECT_EQ(task.taken_count.load(), 0u) << "nobody runs the runtime: the task cannot have gone on";
    run_until(io, [&] { return task.taken_count.load() == 1; });
    EXPECT_EQ(task.taken, std::vector<int>{7});
}

// Each sender puts its numbers in order and raises after each. Paced, the
// one sender waits for each number to be taken before the next, so that
// most raises meet the task just as it goes to wait.
TEST(Wakeup, NoNewsIsLostOrReorderedUnderRaisesFromOtherThreads) {
    struct Case {
        int senders;
        int each;
        bool paced;
    };
    for (const Case c : {Case{4, 20000, false}, Case{1, 20000, true}}) {
        asio::io_context io;
        Consumer task(io, static_cast<std::size_t>(c.senders * c.each));
        auto finished = task.finished.get_future();
        task.start();
        std::vector<std::thread> workers;
        for (int i = 0; i < 3; ++i) workers.emplace_back([&] { io.run(); });
        std::atomic<bool> lost{false};
        std::vector<std::thread> senders;
        for (int s = 0; s < c.senders; ++s) {
            senders.emplace_back([&, s] {
                for (int n = 0; n < c.each && !lost.load(); ++n) {
                    task.put_and_raise(s * c.each + n);
                    auto limit = Clock::now() + 10s;
                    while (c.paced && task.taken_count.load() <= static_cast<std::size_t>(n)) {
                        if (Clock::now() > limit) lost.store(true);
                        if (lost.load()) break;
                    }
                }
            });
        }
        for (auto& t : senders) t.join();
        ASSERT_FALSE(lost.load()) << "a raise was lost at " << task.taken_count.load();
        ASSERT_EQ(finished.wait_for(30s), std::future_status::ready)
            << "the task stopped with " << task.taken_count.load() << " taken: a raise was lost";
        for (auto& t : workers) t.join();
        std::vector<int> last(static_cast<std::size_t>(c.senders), -1);
        for (int value : task.taken) {
            auto sender = static_cast<std::size_t>(value / c.each);
            EXPECT_GT(value, last[sender]) << "sender " << sender << " out of order";
            last[sender] = value;
        }
        EXPECT_EQ(task.taken.size(), static_cast<std::size_t>(c.senders * c.each));
    }
}

// Waits once with a deadline and reports when it returned.
asio::awaitable<void> wait_once(std::shared_ptr<Wakeup> wake, Clock::time_point deadline,
                                std::optional<Clock::time_point>& returned) {
    wake->clear();
    co_await wake->wait_until(deadline);
    returned = Clock::now();
}

TEST(Wakeup, WaitUntilReturnsAtItsDeadlineOrWhenRaisedBefore) {
    asio::io_context io;
    auto strand = asio::make_strand(io);
    auto wake = std::make_shared<Wakeup>(strand);

    std::optional<Clock::time_point> returned;
    auto deadline = Clock::now() + 20ms;
    asio::co_spawn(strand, wait_once(wake, deadline, returned), asio::detached);
    run_until(io, [&] { return returned.has_value(); });
    EXPECT_GE(*returned, deadline) << "nothing raised it: it returns at the deadline, not before";

    returned.reset();
    auto far = Clock::now() + 1h;
    asio::co_spawn(strand, wait_once(wake, far, returned), asio::detached);
    poll(io);
    ASSERT_FALSE(returned.has_value());
    wake->raise();
    run_until(io, [&] { return returned.has_value(); });
    EXPECT_LT(*returned, far);
}

TEST(Wakeup, AnEarlierDeadlineDoesNotEndALaterWait) {
    asio::io_context io;
    Consumer task(io, 2);
    auto strand = task.strand;
    // A first wait with a short deadline, ended by a raise well before it.
    std::optional<Clock::time_point> returned;
    asio::co_spawn(strand, wait_once(task.wake, Clock::now() + 5ms, returned), asio::detached);
    poll(io);
    task.wake->raise();
    run_until(io, [&] { return returned.has_value(); });
    // The task now waits without a deadline; the old one passes meanwhile.
    task.start();
    run_until(io, [&] { return task.waits.load() == 1; });
    asio::steady_timer after_the_old_deadline(io, Clock::now() + 30ms);
    bool passed = false;
    after_the_old_deadline.async_wait([&](boost::system::error_code) { passed = true; });
    run_until(io, [&] { return passed; });
    EXPECT_EQ(task.waits.load(), 1) << "the passed deadline of an ended wait woke the next one";
    task.put_and_raise(1);
    task.put_and_raise(2);
    run_until(io, [&] { return task.taken_count.load() == 2; });
}

// Owned by a waiting task's frame; counts its destruction.
struct Witness {
    std::shared_ptr<std::atomic<int>> destroyed;
    ~Witness() { ++*destroyed; }
};

asio::awaitable<void> wait_forever(std::shared_ptr<Wakeup> wake, std::shared_ptr<std::atomic<int>> destroyed) {
    Witness witness{std::move(destroyed)};
    for (;;) {
        wake->clear();
        co_await wake->wait();
    }
}

TEST(Wakeup, ATaskStillWaitingWhenItsRuntimeEndsIsDestroyedWithIt) {
    auto destroyed = std::make_shared<std::atomic<int>>(0);
    {
        asio::io_context io;
        auto strand = asio::make_strand(io);
        // The frame alone holds the signal that holds the frame, as a connection does.
        asio::co_spawn(strand, wait_forever(std::make_shared<Wakeup>(strand), destroyed), asio::detached);
        poll(io);
        ASSERT_EQ(destroyed->load(), 0);
    }
    EXPECT_EQ(destroyed->load(), 1);
}

}  // namespace
}  // namespace vl
