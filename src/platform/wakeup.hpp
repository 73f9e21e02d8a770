// A task's wake-up signal: raised from any thread by whatever has news for
// the task (a channel's waker, a queue, a finished read); the task waits on
// it when none of its sources is ready. A timer that never expires serves as
// the signal, cancelled on the task's strand. Held by shared_ptr so that a
// waker that outlives the task finds nothing to wake.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

namespace vl {

class Wakeup : public std::enable_shared_from_this<Wakeup> {
public:
    explicit Wakeup(const boost::asio::any_io_executor& strand) : strand_(strand), timer_(strand) {}

    void raise();
    // Called by the task before it looks at its sources.
    void clear() { pending_.store(false); }
    // Returns at once when raised since the last clear.
    boost::asio::awaitable<void> wait();
    // The same, returning at `deadline` at the latest.
    boost::asio::awaitable<void> wait_until(std::chrono::steady_clock::time_point deadline);
    // A waker that raises this signal while it exists.
    std::function<void()> waker();

private:
    boost::asio::any_io_executor strand_;
    boost::asio::steady_timer timer_;
    std::atomic<bool> pending_{false};
};

}  // namespace vl
