#include "platform/shell/window/gtk_services.hpp"

#include <cmath>

#include "context/app_context.hpp"
#include "platform/shell/window/gtk_web_window.hpp"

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

// The monitor that holds the window, in logical pixels; null when GDK cannot tell.
Json monitor_json(GtkWidget* window, bool primary) {
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkWindow* gdk = gtk_widget_get_window(window);
    GdkMonitor* monitor = primary || gdk == nullptr ? gdk_display_get_primary_monitor(display)
                                                    : gdk_display_get_monitor_at_window(display, gdk);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return nullptr;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const char* model = gdk_monitor_get_model(monitor);
    return {{"name", model ? model : ""},
            {"width", area.width},
            {"height", area.height},
            {"scaleFactor", gdk_monitor_get_scale_factor(monitor)}};
}

}  // namespace

std::optional<IpcOutcome> window_service(const AppContext& context, GtkWebWindow& window, std::string_view service,
                                         std::string_view operation, const Json& args) {
    if (service == "app") {
        if (operation == "name") return IpcOutcome::ok(context.product_name);
        if (operation == "version") return IpcOutcome::ok(context.version);
        if (operation == "identifier") return IpcOutcome::ok(context.identifier);
        return std::nullopt;
    }
    if (service == "webview" && operation == "setZoom") {
        auto it = args.find("factor");
        if (it == args.end() || !it->is_number() || !window.set_zoom(it->get<double>())) {
            return IpcOutcome::err("webview.setZoom needs a positive number \"factor\"");
        }
        return IpcOutcome::ok(nullptr);
    }
    if (service != "window") return std::nullopt;
    WindowState s = window.state();
    if (operation == "setSize" || operation == "setMinSize") {
        auto width = size_arg(args, "width"), height = size_arg(args, "height");
        if (!width || !height) return IpcOutcome::err("window." + std::string(operation) + " needs \"width\" and \"height\"");
        if (operation == "setSize") window.set_size(*width, *height);
        else window.set_min_size(*width, *height);
        return IpcOutcome::ok(nullptr);
    }
    if (operation == "innerSize" || operation == "outerSize") return IpcOutcome::ok({{"width", s.width}, {"height", s.height}});
    if (operation == "scaleFactor") return IpcOutcome::ok(gtk_widget_get_scale_factor(window.widget()));
    if (operation == "currentMonitor") return IpcOutcome::ok(monitor_json(window.widget(), false));
    if (operation == "primaryMonitor") return IpcOutcome::ok(monitor_json(window.widget(), true));
    if (operation == "isVisible") return IpcOutcome::ok(s.visible);
    if (operation == "isMinimized") return IpcOutcome::ok(s.minimized);
    if (operation == "isFocused") return IpcOutcome::ok(s.focused);
    if (operation == "title") return IpcOutcome::ok(s.title);
    return std::nullopt;
}

}  // namespace vl
