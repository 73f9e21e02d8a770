#include "link/coalesced_notice.hpp"

#include <utility>

namespace vl {

CoalescedNotice::CoalescedNotice(boost::asio::any_io_executor executor, std::chrono::milliseconds window,
                                 std::function<void()> action)
    : state_(std::make_shared<State>(std::move(executor), window, std::move(action))) {}

void CoalescedNotice::poke() {
    {
        std::lock_guard guard(state_->lock);
        if (state_->window_open) {
            state_->pending = true;
            return;
        }
        open_window(state_);
    }
    state_->action();
}

// Called with the lock held.
void CoalescedNotice::open_window(const std::shared_ptr<State>& state) {
    state->window_open = true;
    state->timer.expires_after(state->window);
    state->timer.async_wait([weak = std::weak_ptr<State>(state)](const boost::system::error_code&) {
        window_ended(weak);
    });
}

void CoalescedNotice::window_ended(const std::weak_ptr<State>& weak) {
    auto state = weak.lock();
    if (!state) return;
    {
        std::lock_guard guard(state->lock);
        if (!state->pending) {
            state->window_open = false;
            return;
        }
        state->pending = false;
        open_window(state);  // changes during this run wait for the next window
    }
    state->action();
}

}  // namespace vl
