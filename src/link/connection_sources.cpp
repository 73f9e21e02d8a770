#include "link/connection_sources.hpp"

#include <utility>

namespace vl {

void KickSignal::signal() {
    Waker waker;
    {
        std::lock_guard guard(lock_);
        pending_ = true;
        waker = waker_;
    }
    if (waker) waker();
}

bool KickSignal::take() {
    std::lock_guard guard(lock_);
    return std::exchange(pending_, false);
}

void KickSignal::set_waker(Waker waker) {
    bool pending;
    {
        std::lock_guard guard(lock_);
        waker_ = waker;
        pending = pending_;
    }
    if (pending && waker) waker();
}

bool TextQueue::push(std::string text) {
    Waker waker;
    {
        std::lock_guard guard(lock_);
        if (closed_) return false;
        texts_.push_back(std::move(text));
        waker = waker_;
    }
    if (waker) waker();
    return true;
}

std::optional<std::string> TextQueue::pop() {
    std::lock_guard guard(lock_);
    if (texts_.empty()) return std::nullopt;
    std::string text = std::move(texts_.front());
    texts_.pop_front();
    return text;
}

void TextQueue::close() {
    Waker released;
    std::lock_guard guard(lock_);
    closed_ = true;
    texts_.clear();
    released = std::move(waker_);
    waker_ = nullptr;
}

}  // namespace vl
