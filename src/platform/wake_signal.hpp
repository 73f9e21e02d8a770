// A wake-up with one stored permit: `wake` may be called from any thread;
// a wake-up that finds nobody waiting is kept, and makes the next wait
// return at once. Further wake-ups before that are the same one.
#pragma once

#include <chrono>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

namespace vl {

class WakeSignal {
public:
    // The channel's own executor runs only what no waiter's executor runs.
    explicit WakeSignal(boost::asio::any_io_executor executor);

    void wake();

    // Returns after `timeout` or at a wake-up, whichever comes first; true
    // for a wake-up.
    boost::asio::awaitable<bool> wait_for(std::chrono::milliseconds timeout);

private:
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> permit_;
};

}  // namespace vl
