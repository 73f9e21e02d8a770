// The runtime's blocking pool: a thread is started whenever work arrives and
// every thread is busy, up to a cap, and a thread that has been idle for a
// few seconds ends. So blocking work never waits for a thread because other
// blocking work is slow. It is an Asio execution context: `asio::post(pool,
// job)` works as with a thread pool.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include <boost/asio/execution.hpp>
#include <boost/asio/execution_context.hpp>

namespace vl {

class BlockingPool : public boost::asio::execution_context {
public:
    using Job = std::move_only_function<void()>;

    class executor_type {
    public:
        explicit executor_type(BlockingPool& pool) noexcept : pool_(&pool) {}

        BlockingPool& query(boost::asio::execution::context_t) const noexcept { return *pool_; }
        static constexpr boost::asio::execution::blocking_t::never_t query(boost::asio::execution::blocking_t) noexcept {
            return {};
        }
        template <class F>
        void execute(F&& f) const {
            pool_->submit(Job(std::forward<F>(f)));
        }
        bool operator==(const executor_type&) const noexcept = default;

    private:
        BlockingPool* pool_;
    };

    BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_end);
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;
    ~BlockingPool();

    executor_type get_executor() noexcept { return executor_type(*this); }

    // Runs `job` on a pool thread; dropped once the pool is stopping.
    void submit(Job job);
    // Drops the work that waits, lets the running work end and waits for
    // every thread to end.
    void stop();
    // Threads alive now, busy or idle.
    std::size_t thread_count() const;

private:
    void start_thread();
    void serve();

    const std::size_t max_threads_;
    const std::chrono::milliseconds idle_end_;
    mutable std::mutex mutex_;
    std::condition_variable work_arrived_;
    std::condition_variable all_ended_;
    std::deque<Job> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    bool cap_logged_ = false;
};

}  // namespace vl
