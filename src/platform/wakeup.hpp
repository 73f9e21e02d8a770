// A task's wake-up signal: raised from any thread by whatever has news for
// the task (a channel's waker, a queue, a finished read); the task waits on
// it when none of its sources is ready. A waiting task leaves its
// continuation here. Raised on the task's own strand (a reply its own reader
// queues), the task goes on at once, before the raise returns, with no hop to
// another thread; raised anywhere else, its continuation is queued on the
// strand, so that a broadcast to many tasks spreads their work over the
// runtime's threads instead of running it all on the sender's. No timer is
// armed or cancelled for that: only `wait_until` arms one, for its deadline.
// Held by shared_ptr so that a waker that outlives the task finds nothing to
// wake. A raise on the task's strand must hold no lock the task may take.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

namespace vl {

class WaitingTasks;

class Wakeup : public std::enable_shared_from_this<Wakeup> {
public:
    // `strand` is the executor the waiting task runs on.
    explicit Wakeup(const boost::asio::any_io_executor& strand);
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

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
    using Continuation = boost::asio::any_completion_handler<void()>;
    // A waiting task: its continuation, and a claim on the runtime's count of
    // pending work while it waits, as any asynchronous wait holds one.
    struct Parked {
        Continuation continuation;
        boost::asio::any_io_executor work;
        explicit operator bool() const { return static_cast<bool>(continuation); }
        void swap(Parked& other);
    };
    friend class WaitingTasks;
    struct Park;

    // Keeps the waiting task's continuation, or lets it go on at once when
    // raised meanwhile; `wait` numbers the wait for its deadline.
    void park(Continuation continuation, std::uint64_t wait);
    // Ends wait number `wait` at `deadline` if nothing raised the signal before.
    void arm_deadline(std::chrono::steady_clock::time_point deadline, std::uint64_t wait);
    // Lets the waiting task go on if it still waits in wait number `wait`.
    void resume_wait(std::uint64_t wait);
    // The waiting task, if any; none after.
    Parked take_parked();
    // Resumes the task: here and now when called on its strand, else queued there.
    void go_on(Continuation continuation);
    void queue_on_strand(Continuation continuation);

    boost::asio::any_io_executor strand_;
    boost::asio::steady_timer deadline_;
    WaitingTasks& waiting_tasks_;
    std::atomic<bool> pending_{false};
    std::mutex lock_;
    Parked parked_;  // while the task waits
    std::uint64_t parked_wait_ = 0;
    std::uint64_t waits_ = 0;  // touched only by the task
};

}  // namespace vl
