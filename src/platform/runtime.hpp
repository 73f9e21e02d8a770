// The asynchronous runtime: one io_context served by a few worker threads
// (C++20 coroutines), and a blocking pool, grown on demand, for work that
// may block. No runtime thread ever blocks: such work is awaited with
// `run_blocking`. Work that waits on others for long (a child process, a
// peer) is awaited on the runtime itself and holds no thread at all.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/blocking_pool.hpp"
#include "platform/work_bounds.hpp"

namespace vl {

namespace asio = boost::asio;

class Runtime {
public:
    // Asks for workers that start only at start_workers(): work posted
    // before waits for them.
    struct Deferred {};

    Runtime(unsigned worker_threads = 3, std::size_t blocking_cap = kBlockingThreadCap);
    explicit Runtime(Deferred, unsigned worker_threads = 3, std::size_t blocking_cap = kBlockingThreadCap);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    asio::io_context& io() { return io_; }
    asio::any_io_executor executor() { return io_.get_executor(); }
    BlockingPool& blocking_pool() { return blocking_; }

    // Starts the workers of a deferred runtime; once only.
    void start_workers();

    // Ends the workers and the pool; pending work is abandoned.
    void stop();

private:
    unsigned worker_count_;
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    BlockingPool blocking_;
    std::vector<std::thread> workers_;
};

namespace detail {

// The initiation is a named type built outside any coroutine: g++ 12
// destroys a lambda's init-captures of coroutine parameters twice.
template <class Submit, class F>
struct SubmitInitiation {
    Submit submit;
    F fn;

    template <class Handler>
    void operator()(Handler handler) {
        submit([handler = std::move(handler), fn = std::move(fn)]() mutable {
            using R = std::invoke_result_t<F&>;
            std::exception_ptr error;
            auto ex = asio::get_associated_executor(handler);
            if constexpr (std::is_void_v<R>) {
                try {
                    fn();
                } catch (...) {
                    error = std::current_exception();
                }
                asio::dispatch(ex, [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
            } else {
                std::optional<R> value;
                try {
                    value.emplace(fn());
                } catch (...) {
                    error = std::current_exception();
                }
                asio::dispatch(ex, [handler = std::move(handler), error, value = std::move(value)]() mutable {
                    std::move(handler)(error, std::move(value));
                });
            }
        });
    }
};

template <class R>
asio::awaitable<R> unwrap_result(asio::awaitable<std::optional<R>> pending) {
    co_return std::move(*(co_await std::move(pending)));
}

}  // namespace detail

// Runs `fn` through `submit` (which must run the closure it is given once,
// on some other thread) and resumes the awaiting coroutine on its own
// executor with the result. An exception thrown by `fn` is rethrown there.
template <class Submit, class F>
auto await_on(Submit submit, F fn) -> asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    detail::SubmitInitiation<Submit, F> initiation{std::move(submit), std::move(fn)};
    if constexpr (std::is_void_v<R>) {
        return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(std::move(initiation),
                                                                                             asio::use_awaitable);
    } else {
        return detail::unwrap_result<R>(
            asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, std::optional<R>)>(
                std::move(initiation), asio::use_awaitable));
    }
}

// Blocking work on the pool, awaited without holding a runtime worker.
// g++ 12 also destroys twice the captures of a lambda written inside a
// co_await expression: name a closure that owns something before awaiting it.
template <class F>
auto run_blocking(BlockingPool& pool, F&& fn) {
    return await_on([&pool](auto job) { pool.submit(std::move(job)); }, std::decay_t<F>(std::forward<F>(fn)));
}

}  // namespace vl
