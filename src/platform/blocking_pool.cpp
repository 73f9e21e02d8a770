#include "platform/blocking_pool.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "util/log.hpp"

namespace vl {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_end)
    : max_threads_(max_threads == 0 ? 1 : max_threads), idle_end_(idle_end) {}

BlockingPool::~BlockingPool() { stop(); }

void BlockingPool::submit(Job job) {
    std::lock_guard guard(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(job));
    if (idle_ >= queue_.size()) {
        work_arrived_.notify_one();
    } else if (threads_ < max_threads_) {
        start_thread();
    } else if (!cap_logged_) {
        cap_logged_ = true;
        log_line("warn", "runtime",
                 "blocking pool at its cap of " + std::to_string(max_threads_) + " threads: work waits for one");
    }
}

// Called with the lock held.
void BlockingPool::start_thread() {
    try {
        std::thread([this] { serve(); }).detach();
        ++threads_;
    } catch (const std::system_error& error) {
        // The work waits for a thread that is already there.
        log_line("warn", "runtime", std::string("cannot start a blocking thread: ") + error.what());
    }
}

void BlockingPool::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            if (stopping_) break;
            ++idle_;
            bool woken = work_arrived_.wait_for(lock, idle_end_, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (!woken) break;  // idle for long enough: end
            continue;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& error) {
            log_line("error", "runtime", std::string("blocking work failed: ") + error.what());
        }
        job = nullptr;  // its captures go before the lock is taken again
        lock.lock();
    }
    if (--threads_ == 0) all_ended_.notify_all();
}

void BlockingPool::stop() {
    std::deque<Job> dropped;
    std::unique_lock lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    work_arrived_.notify_all();
    all_ended_.wait(lock, [this] { return threads_ == 0; });
}

std::size_t BlockingPool::thread_count() const {
    std::lock_guard guard(mutex_);
    return threads_;
}

}  // namespace vl
