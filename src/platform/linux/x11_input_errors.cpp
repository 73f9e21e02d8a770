#include "platform/linux/x11_input_errors.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

#include <fmt/format.h>

namespace vl {
namespace {

std::mutex& trap_mutex() {
    static std::mutex lock;
    return lock;
}

struct TrapState {
    std::atomic<Display*> display{nullptr};
    const X11Library* x = nullptr;
    XErrorHandler previous = nullptr;
    std::optional<std::string> first_error;
};

TrapState& trap_state() {
    static TrapState state;
    return state;
}

int on_protocol_error(Display* display, XErrorEvent* event) {
    auto& state = trap_state();
    if (display != state.display.load()) return state.previous ? state.previous(display, event) : 0;
    if (!state.first_error) {
        char text[256] = {};
        state.x->get_error_text(display, event->error_code, text, sizeof text);
        state.first_error = fmt::format("the X server refused an input request: {}", text);
    }
    return 0;
}

struct WatchState {
    std::mutex mutex;
    std::vector<Display*> displays;
    XIOErrorHandler previous = nullptr;
};

WatchState& watch_state() {
    static WatchState state;
    return state;
}

int on_connection_error(Display* display) {
    auto& state = watch_state();
    XIOErrorHandler chained = nullptr;
    {
        std::lock_guard guard(state.mutex);
        if (std::find(state.displays.begin(), state.displays.end(), display) != state.displays.end()) return 0;
        chained = state.previous;
    }
    return chained ? chained(display) : 0;
}

}  // namespace

ErrorTrap::ErrorTrap(const X11Library& x, Display* display) : guard_(trap_mutex()) {
    auto& state = trap_state();
    state.x = &x;
    state.display = display;
    state.first_error = std::nullopt;
    state.previous = x.set_error_handler(&on_protocol_error);
}

ErrorTrap::~ErrorTrap() {
    auto& state = trap_state();
    state.x->set_error_handler(state.previous);
    state.display = nullptr;
}

std::optional<std::string> ErrorTrap::error() const { return trap_state().first_error; }

void ConnectionLossGuard::watch(const X11Library& x, Display* display) {
    auto& state = watch_state();
    std::lock_guard guard(state.mutex);
    state.displays.push_back(display);
    // Re-installed at each session, so a handler set later by others is chained too.
    XIOErrorHandler before = x.set_io_error_handler(&on_connection_error);
    if (before != &on_connection_error) state.previous = before;
}

void ConnectionLossGuard::forget(Display* display) {
    auto& state = watch_state();
    std::lock_guard guard(state.mutex);
    std::erase(state.displays, display);
}

}  // namespace vl
