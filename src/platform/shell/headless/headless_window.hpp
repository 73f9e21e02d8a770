// A window with no screen: the model of the main window in the headless
// shell, with the same requests and events as a real one.
#pragma once

#include <mutex>

#include "platform/shell/shell.hpp"

namespace vl {

class HeadlessWindow final : public Window {
public:
    explicit HeadlessWindow(const WindowSettings& settings);

    std::string label() const override;
    WindowState state() const override;
    bool show() override;
    bool hide() override;
    bool unminimize() override;
    bool set_focus() override;
    bool set_title(std::string title) override;
    bool set_size(std::uint32_t width, std::uint32_t height) override;
    bool set_min_size(std::uint32_t width, std::uint32_t height) override;
    bool set_zoom(double factor) override;
    double scale_factor() const override { return 1.0; }
    std::optional<MonitorInfo> monitor(bool primary) const override;

private:
    mutable std::mutex lock_;
    WindowState state_;
};

}  // namespace vl
