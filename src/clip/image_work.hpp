// Where the clipboard's image work runs: decoding an uploaded image and
// putting it on the clipboard, and reading the clipboard's image for
// "clip_get". One job at a time, on the blocking pool through a strand:
// image work takes at most one of the pool's threads, so greetings, presses
// and other clipboard work never queue behind a row of images, and at most
// one image's pixels are held at once. What a job freed is handed back to
// the system after it, so that the buffers of an image do not stay
// resident in whichever pool thread's arena served it.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "platform/free_memory.hpp"
#include "platform/process_limits.hpp"
#include "platform/runtime.hpp"

namespace vl {

namespace detail {

template <class F>
struct ThenFreeMemory {
    F fn;
    auto operator()() {
        auto result = fn();
        return_free_memory();
        return result;
    }
};

}  // namespace detail

class ImageWork {
public:
    explicit ImageWork(BlockingPool& pool) : strand_(asio::make_strand(pool.get_executor())) {
        return_large_blocks_when_freed();  // an image's buffers go back to the system once freed
    }

    // Runs `fn` (which returns a value) after the image jobs before it;
    // awaited like run_blocking.
    template <class F>
    auto run(F&& fn) {
        return await_on([this](auto job) { asio::post(strand_, std::move(job)); },
                        detail::ThenFreeMemory<std::decay_t<F>>{std::forward<F>(fn)});
    }

private:
    asio::strand<BlockingPool::executor_type> strand_;
};

// The process's one ImageWork, made on first use over the given pool.
class ImageWorkSlot {
public:
    ImageWork& on(BlockingPool& pool) {
        std::call_once(made_, [&] { work_.emplace(pool); });
        return *work_;
    }

private:
    std::once_flag made_;
    std::optional<ImageWork> work_;
};

}  // namespace vl
