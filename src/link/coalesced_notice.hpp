// Runs an action for a change at once, and folds the changes that follow
// within a window into one more run at the window's end: a burst of a
// thousand connections costs two runs, not a thousand. Safe from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

namespace vl {

class CoalescedNotice {
public:
    CoalescedNotice(boost::asio::any_io_executor executor, std::chrono::milliseconds window,
                    std::function<void()> action);
    CoalescedNotice(const CoalescedNotice&) = delete;
    CoalescedNotice& operator=(const CoalescedNotice&) = delete;

    void poke();

private:
    struct State {
        State(boost::asio::any_io_executor executor, std::chrono::milliseconds window, std::function<void()> action)
            : timer(std::move(executor)), window(window), action(std::move(action)) {}

        std::mutex lock;
        boost::asio::steady_timer timer;
        std::chrono::milliseconds window;
        std::function<void()> action;
        bool window_open = false;
        bool pending = false;
    };

    static void open_window(const std::shared_ptr<State>& state);
    static void window_ended(const std::weak_ptr<State>& weak);

    std::shared_ptr<State> state_;
};

}  // namespace vl
