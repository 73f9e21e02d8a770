// Serialised access to the input port. Every simulated-input operation holds
// INPUT_LOCK from before its context is created until after it is destroyed,
// so that key events of two sources never interleave; a context lives for one
// operation and releases whatever it still holds down when it ends.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "actions/action_result.hpp"
#include "platform/input.hpp"

namespace vl {

class InputState {
public:
    explicit InputState(InputPort& port) : port_(port) {}
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    InputPort& port() { return port_; }

    // Guards no data; only serialises input.
    std::mutex INPUT_LOCK;

private:
    InputPort& port_;
};

class InputContext {
public:
    // Fails with the "natv.inputInit" error text when no session opens.
    static std::expected<InputContext, std::string> create(InputPort& port);

    InputContext(InputContext&&) noexcept = default;
    InputContext& operator=(InputContext&&) = delete;
    ~InputContext();

    std::expected<void, std::string> key_down(const Key& key);
    std::expected<void, std::string> key_up(const Key& key);
    // Down and up in one request.
    std::expected<void, std::string> click(const Key& key);
    std::expected<void, std::string> send_batch(std::span<const InputEvent> events);
    // Releases what is still held and ends the operation (see InputSession::finish).
    std::expected<void, std::string> finish();

private:
    explicit InputContext(std::unique_ptr<InputSession> session) : session_(std::move(session)) {}

    std::unique_ptr<InputSession> session_;
    std::vector<Key> held_;  // pressed and not yet released, in press order
};

// Runs `body(InputContext&)` under INPUT_LOCK with a fresh context, which is
// destroyed before the lock is released.
template <class Body>
ActionResult with_input_context(InputState& state, Body&& body) {
    std::lock_guard guard(state.INPUT_LOCK);
    auto context = InputContext::create(state.port());
    if (!context) return std::unexpected(context.error());
    ActionResult result = body(*context);
    auto finished = context->finish();
    if (result && !finished) return std::unexpected(finished.error());
    return result;
}

// Whether input can be simulated now: a context can be created.
bool probe_input(InputState& state);

}  // namespace vl
