#include "actions/input_context.hpp"

#include <algorithm>

#include "util/error_text.hpp"

namespace vl {

std::expected<InputContext, std::string> InputContext::create(InputPort& port) {
    auto session = port.open_session();
    if (!session) return std::unexpected(key_with_detail("natv.inputInit", session.error()));
    return InputContext(std::move(*session));
}

InputContext::~InputContext() { (void)finish(); }

std::expected<void, std::string> InputContext::finish() {
    if (!session_) return {};
    while (!held_.empty()) {
        InputEvent release = KeyEvent{held_.back(), false};
        (void)session_->send({&release, 1});
        held_.pop_back();
    }
    // Once: the destructor finds nothing left to end.
    auto session = std::move(session_);
    return session->finish();
}

std::expected<void, std::string> InputContext::key_down(const Key& key) {
    InputEvent press = KeyEvent{key, true};
    auto sent = session_->send({&press, 1});
    if (sent) held_.push_back(key);
    return sent;
}

std::expected<void, std::string> InputContext::key_up(const Key& key) {
    InputEvent release = KeyEvent{key, false};
    auto sent = session_->send({&release, 1});
    // A release that was refused leaves the key held, for the end of the context to retry.
    if (sent) {
        auto last = std::find(held_.rbegin(), held_.rend(), key);
        if (last != held_.rend()) held_.erase(std::next(last).base());
    }
    return sent;
}

std::expected<void, std::string> InputContext::click(const Key& key) {
    const InputEvent events[] = {KeyEvent{key, true}, KeyEvent{key, false}};
    return session_->send(events);
}

std::expected<void, std::string> InputContext::send_batch(std::span<const InputEvent> events) {
    return session_->send(events);
}

bool probe_input(InputState& state) {
    std::lock_guard lock(state.INPUT_LOCK);
    return InputContext::create(state.port()).has_value();
}

}  // namespace vl
