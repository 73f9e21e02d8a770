#include "platform/shell/shell_services.hpp"

#include <cmath>

namespace vl {
namespace {

// A size in logical pixels; the page may send fractions (its text size scales them).
std::optional<std::uint32_t> size_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_number()) return std::nullopt;
    double value = it->get<double>();
    if (!(value >= 0 && value <= 100000)) return std::nullopt;
    return static_cast<std::uint32_t>(std::lround(value));
}

Json monitor_json(const std::optional<MonitorInfo>& monitor) {
    if (!monitor) return nullptr;
    return {{"name", monitor->name},
            {"width", monitor->width},
            {"height", monitor->height},
            {"scaleFactor", monitor->scale_factor}};
}

std::optional<IpcOutcome> app_service(const ShellConfig& config, std::string_view operation) {
    if (operation == "name") return IpcOutcome::ok(config.product_name);
    if (operation == "version") return IpcOutcome::ok(config.version);
    if (operation == "identifier") return IpcOutcome::ok(config.identifier);
    return std::nullopt;
}

std::optional<IpcOutcome> window_service(Window& window, std::string_view operation, const Json& args) {
    if (operation == "setSize" || operation == "setMinSize") {
        auto width = size_arg(args, "width"), height = size_arg(args, "height");
        if (!width || !height) return IpcOutcome::err("window." + std::string(operation) + " needs \"width\" and \"height\"");
        if (operation == "setSize") window.set_size(*width, *height);
        else window.set_min_size(*width, *height);
        return IpcOutcome::ok(nullptr);
    }
    WindowState s = window.state();
    if (operation == "innerSize" || operation == "outerSize") return IpcOutcome::ok({{"width", s.width}, {"height", s.height}});
    if (operation == "scaleFactor") return IpcOutcome::ok(window.scale_factor());
    if (operation == "currentMonitor") return IpcOutcome::ok(monitor_json(window.monitor(false)));
    if (operation == "primaryMonitor") return IpcOutcome::ok(monitor_json(window.monitor(true)));
    if (operation == "isVisible") return IpcOutcome::ok(s.visible);
    if (operation == "isMinimized") return IpcOutcome::ok(s.minimized);
    if (operation == "isFocused") return IpcOutcome::ok(s.focused);
    if (operation == "title") return IpcOutcome::ok(s.title);
    return std::nullopt;
}

}  // namespace

void ShellServices::set_ipc_handler(IpcHandler handler) {
    std::lock_guard guard(lock_);
    ipc_handler_ = std::move(handler);
}

void ShellServices::register_service(std::string service, IpcHandler handler) {
    std::lock_guard guard(lock_);
    services_[std::move(service)] = std::move(handler);
}

void ShellServices::call(std::string name, Json args, IpcDone done) {
    if (name.find('.') != std::string::npos) return service(std::move(name), std::move(args), std::move(done));
    command(std::move(name), std::move(args), std::move(done));
}

void ShellServices::command(std::string name, Json args, IpcDone done) {
    IpcHandler handler;
    {
        std::lock_guard guard(lock_);
        handler = ipc_handler_;
    }
    if (!handler) return done(IpcOutcome::not_found("unknown command: " + name));
    handler(std::move(name), std::move(args), std::move(done));
}

void ShellServices::service(std::string name, Json args, IpcDone done) {
    auto dot = name.find('.');
    if (dot == std::string::npos || config_ == nullptr || !config_->permissions.allows(config_->window.label, name)) {
        return done(IpcOutcome::forbidden(name + " is not allowed"));
    }
    std::string service = name.substr(0, dot), operation = name.substr(dot + 1);
    IpcHandler handler;
    {
        std::lock_guard guard(lock_);
        if (auto it = services_.find(service); it != services_.end()) handler = it->second;
    }
    if (handler) return handler(std::move(operation), std::move(args), std::move(done));
    // The shell's own services touch the window: on the main thread.
    post_to_main_([this, service, operation, args = std::move(args), done = std::move(done)] {
        auto outcome = builtin(service, operation, args);
        done(outcome ? std::move(*outcome) : IpcOutcome::err(service + "." + operation + " is not available"));
    });
}

std::optional<IpcOutcome> ShellServices::builtin(std::string_view service, std::string_view operation,
                                                 const Json& args) {
    if (service == "app") return app_service(*config_, operation);
    Window* main = main_window_();
    if (main == nullptr) return IpcOutcome::err("window not found: " + config_->window.label);
    if (service == "webview" && operation == "setZoom") {
        auto it = args.find("factor");
        if (it == args.end() || !it->is_number() || !main->set_zoom(it->get<double>())) {
            return IpcOutcome::err("webview.setZoom needs a positive number \"factor\"");
        }
        return IpcOutcome::ok(nullptr);
    }
    if (service == "window") return window_service(*main, operation, args);
    return std::nullopt;
}

Json window_state_json(const WindowState& s) {
    return {{"label", s.label},         {"visible", s.visible},     {"minimized", s.minimized},
            {"focused", s.focused},     {"title", s.title},         {"width", s.width},
            {"height", s.height},       {"minWidth", s.min_width},  {"minHeight", s.min_height},
            {"zoom", s.zoom}};
}

}  // namespace vl
