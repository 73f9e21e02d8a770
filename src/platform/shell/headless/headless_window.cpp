#include "platform/shell/headless/headless_window.hpp"

#include <algorithm>

namespace vl {

HeadlessWindow::HeadlessWindow(const WindowSettings& settings) {
    state_.label = settings.label;
    state_.title = settings.title;
    state_.width = settings.width;
    state_.height = settings.height;
    state_.min_width = settings.min_width;
    state_.min_height = settings.min_height;
    state_.visible = settings.visible_at_creation;
}

std::string HeadlessWindow::label() const {
    std::lock_guard guard(lock_);
    return state_.label;
}

WindowState HeadlessWindow::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

bool HeadlessWindow::show() {
    std::lock_guard guard(lock_);
    state_.visible = true;
    return true;
}

bool HeadlessWindow::hide() {
    std::lock_guard guard(lock_);
    state_.visible = false;
    state_.focused = false;
    return true;
}

bool HeadlessWindow::unminimize() {
    std::lock_guard guard(lock_);
    state_.minimized = false;
    return true;
}

bool HeadlessWindow::set_focus() {
    std::lock_guard guard(lock_);
    // Only a window on screen can take the focus.
    state_.focused = state_.visible && !state_.minimized;
    return state_.focused;
}

bool HeadlessWindow::set_title(std::string title) {
    std::lock_guard guard(lock_);
    state_.title = std::move(title);
    return true;
}

bool HeadlessWindow::set_size(std::uint32_t width, std::uint32_t height) {
    std::lock_guard guard(lock_);
    state_.width = std::max(width, state_.min_width);
    state_.height = std::max(height, state_.min_height);
    return true;
}

bool HeadlessWindow::set_min_size(std::uint32_t width, std::uint32_t height) {
    std::lock_guard guard(lock_);
    state_.min_width = width;
    state_.min_height = height;
    state_.width = std::max(state_.width, width);
    state_.height = std::max(state_.height, height);
    return true;
}

bool HeadlessWindow::set_zoom(double factor) {
    if (!(factor > 0)) return false;
    std::lock_guard guard(lock_);
    state_.zoom = factor;
    return true;
}

std::optional<MonitorInfo> HeadlessWindow::monitor(bool) const {
    // Logical pixels, as the page sizes its window with them.
    return MonitorInfo{"headless", 1920, 1080, 1.0};
}

}  // namespace vl
