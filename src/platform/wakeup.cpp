#include "platform/wakeup.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vl {

namespace asio = boost::asio;

void Wakeup::raise() {
    if (!pending_.exchange(true)) asio::post(strand_, [self = shared_from_this()] { self->timer_.cancel(); });
}

asio::awaitable<void> Wakeup::wait() { co_await wait_until(asio::steady_timer::time_point::max()); }

asio::awaitable<void> Wakeup::wait_until(std::chrono::steady_clock::time_point deadline) {
    if (pending_.load()) co_return;
    timer_.expires_at(deadline);
    co_await timer_.async_wait(asio::as_tuple(asio::use_awaitable));
}

std::function<void()> Wakeup::waker() {
    return [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->raise();
    };
}

}  // namespace vl
