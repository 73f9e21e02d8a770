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
    bool taken = true;
    {
        std::lock_guard guard(lock_);
        if (closed_) return false;
        waker = waker_;
        if (texts_.size() >= limit_) {
            overflowed_ = true;
            taken = false;
            close_locked();
        } else {
            texts_.push_back(std::move(text));
        }
    }
    if (waker) waker();
    return taken;
}

std::optional<std::string> TextQueue::pop() {
    std::lock_guard guard(lock_);
    if (texts_.empty()) return std::nullopt;
    std::string text = std::move(texts_.front());
    texts_.pop_front();
    return text;
}

std::size_t TextQueue::size() const {
    std::lock_guard guard(lock_);
    return texts_.size();
}

void TextQueue::close() {
    Waker released;
    std::lock_guard guard(lock_);
    released = std::move(waker_);
    close_locked();
}

bool TextQueue::overflowed() const {
    std::lock_guard guard(lock_);
    return overflowed_;
}

void TextQueue::close_locked() {
    closed_ = true;
    texts_.clear();  // the memory goes back now, not when the pad leaves
    waker_ = nullptr;
}

}  // namespace vl
