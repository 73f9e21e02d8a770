#include "platform/wakeup.hpp"

#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vl {

namespace asio = boost::asio;

// The wake-up signals of one runtime. A waiting task's continuation is kept
// by its signal, not by the runtime; when the runtime shuts down, the
// continuations still kept are destroyed with the rest of its pending work,
// as a timer's wait would be, so that the frames and what they own are freed.
class WaitingTasks : public asio::execution_context::service {
public:
    static asio::execution_context::id id;

    explicit WaitingTasks(asio::execution_context& context) : asio::execution_context::service(context) {}

    void add(Wakeup* wakeup) {
        std::lock_guard guard(lock_);
        signals_.insert(wakeup);
    }
    void remove(Wakeup* wakeup) {
        std::lock_guard guard(lock_);
        signals_.erase(wakeup);
    }

private:
    void shutdown() override {
        std::vector<Wakeup::Parked> abandoned;
        {
            std::lock_guard guard(lock_);
            for (Wakeup* wakeup : signals_) abandoned.push_back(wakeup->take_parked());
        }
        // Destroyed without the lock: a frame's end may end other signals.
        abandoned.clear();
    }

    std::mutex lock_;
    std::unordered_set<Wakeup*> signals_;
};

asio::execution_context::id WaitingTasks::id;

namespace {

// Whether the calling thread is inside `executor`, which is a strand (any
// other executor counts as not entered).
bool running_in_strand(const asio::any_io_executor& executor) {
    if (auto* strand = executor.target<asio::strand<asio::io_context::executor_type>>()) {
        return strand->running_in_this_thread();
    }
    if (auto* strand = executor.target<asio::strand<asio::any_io_executor>>()) return strand->running_in_this_thread();
    return false;
}

}  // namespace

// The initiation of a wait: keeps the task's continuation once suspended.
struct Wakeup::Park {
    Wakeup* wakeup;
    std::uint64_t wait;

    template <class Handler>
    void operator()(Handler&& handler) const {
        wakeup->park(Continuation(std::forward<Handler>(handler)), wait);
    }
};

Wakeup::Wakeup(const asio::any_io_executor& strand)
    : strand_(strand),
      deadline_(strand),
      waiting_tasks_(asio::use_service<WaitingTasks>(asio::query(strand, asio::execution::context))) {
    waiting_tasks_.add(this);
}

Wakeup::~Wakeup() { waiting_tasks_.remove(this); }

void Wakeup::raise() {
    if (pending_.exchange(true)) return;
    if (Parked parked = take_parked()) go_on(std::move(parked.continuation));
}

// Not a coroutine itself: a waiting task holds one frame here, not two.
asio::awaitable<void> Wakeup::wait() { return wait_until(std::chrono::steady_clock::time_point::max()); }

asio::awaitable<void> Wakeup::wait_until(std::chrono::steady_clock::time_point deadline) {
    if (pending_.load()) co_return;
    Park park{this, ++waits_};
    if (deadline != std::chrono::steady_clock::time_point::max()) arm_deadline(deadline, park.wait);
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(park, asio::use_awaitable);
}

void Wakeup::arm_deadline(std::chrono::steady_clock::time_point deadline, std::uint64_t wait) {
    // Re-arming cancels the previous deadline, whose handler then does nothing.
    deadline_.expires_at(deadline);
    deadline_.async_wait([weak = weak_from_this(), wait](boost::system::error_code ec) {
        if (ec) return;
        if (auto self = weak.lock()) self->resume_wait(wait);
    });
}

std::function<void()> Wakeup::waker() {
    return [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->raise();
    };
}

void Wakeup::park(Continuation continuation, std::uint64_t wait) {
    Parked parked{std::move(continuation), asio::prefer(strand_, asio::execution::outstanding_work.tracked)};
    {
        std::lock_guard guard(lock_);
        if (!pending_.load()) {
            parked_.swap(parked);
            parked_wait_ = wait;
            return;
        }
    }
    // Raised after the task last looked: it goes on once its suspension is complete.
    queue_on_strand(std::move(parked.continuation));
}

void Wakeup::resume_wait(std::uint64_t wait) {
    Parked parked;
    {
        std::lock_guard guard(lock_);
        if (parked_wait_ == wait) parked.swap(parked_);
    }
    if (parked) go_on(std::move(parked.continuation));
}

void Wakeup::go_on(Continuation continuation) {
    if (running_in_strand(strand_)) {
        std::move(continuation)();
        return;
    }
    queue_on_strand(std::move(continuation));
}

void Wakeup::queue_on_strand(Continuation continuation) {
    asio::post(strand_, [continuation = std::move(continuation)]() mutable { std::move(continuation)(); });
}

Wakeup::Parked Wakeup::take_parked() {
    std::lock_guard guard(lock_);
    Parked taken;
    taken.swap(parked_);
    return taken;
}

// By hand: the move assignment of any_completion_handler in this Boost wraps
// the handler in another one instead of moving it.
void Wakeup::Parked::swap(Parked& other) {
    continuation.swap(other.continuation);
    std::swap(work, other.work);
}

}  // namespace vl
