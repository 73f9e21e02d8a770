#include "platform/wake_signal.hpp"

#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vl {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

// Not the system executor: its first use starts a pool of twice as many
// threads as there are processors, for nothing to run.
WakeSignal::WakeSignal(asio::any_io_executor executor) : permit_(std::move(executor), 1) {}

void WakeSignal::wake() { permit_.try_send(boost::system::error_code{}); }

asio::awaitable<bool> WakeSignal::wait_for(std::chrono::milliseconds timeout) {
    asio::steady_timer timer(co_await asio::this_coro::executor, timeout);
    boost::system::error_code timer_error;
    boost::system::error_code receive_error;
    auto outcome = co_await (permit_.async_receive(asio::redirect_error(asio::use_awaitable, receive_error)) ||
                             timer.async_wait(asio::redirect_error(asio::use_awaitable, timer_error)));
    co_return outcome.index() == 0 && !receive_error;
}

}  // namespace vl
