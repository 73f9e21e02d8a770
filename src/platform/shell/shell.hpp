// The desktop-shell port: what the program needs of a desktop application
// framework. Two shells implement it: the headless one (dashboard served on
// loopback to a browser) and the window one (GTK + WebKitGTK).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirs.hpp"
#include "platform/shell/ipc.hpp"
#include "platform/shell/shell_config.hpp"
#include "platform/tray.hpp"
#include "util/json.hpp"

namespace vl {

// What the test surface and the tray see of a window.
struct WindowState {
    std::string label;
    bool visible = false;
    bool minimized = false;
    bool focused = false;
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t min_width = 0;
    std::uint32_t min_height = 0;
    double zoom = 1.0;
};

// A monitor, in logical pixels.
struct MonitorInfo {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double scale_factor = 1.0;
};

// Requests to a window; each returns whether it was carried out, which the
// callers are free to ignore. Called on the main thread.
class Window {
public:
    virtual ~Window() = default;
    virtual std::string label() const = 0;
    virtual WindowState state() const = 0;
    virtual bool show() = 0;
    virtual bool hide() = 0;
    virtual bool unminimize() = 0;
    virtual bool set_focus() = 0;
    virtual bool set_title(std::string title) = 0;
    virtual bool set_size(std::uint32_t width, std::uint32_t height) = 0;
    virtual bool set_min_size(std::uint32_t width, std::uint32_t height) = 0;
    virtual bool set_zoom(double factor) = 0;
    // How many device pixels make one logical pixel.
    virtual double scale_factor() const = 0;
    // The monitor that holds the window (`primary`: the primary one);
    // nothing when the desktop cannot tell.
    virtual std::optional<MonitorInfo> monitor(bool primary) const = 0;
};

// A window event as the window-event hook sees it.
struct WindowEvent {
    enum class Kind { close_requested, focused, blurred, shown, hidden };
    Kind kind;
    bool close_prevented = false;
    void prevent_close() { close_prevented = true; }
};

using WindowEventHook = std::function<void(Window&, WindowEvent&)>;

class Shell {
public:
    virtual ~Shell() = default;

    // Main thread.
    virtual void post_to_main(std::function<void()> job) = 0;
    virtual bool on_main_thread() const = 0;
    // Creates the window of `config`, runs `setup` on the main thread and
    // then the event loop until exit(); returns the exit code, or the error
    // that ended start-up. `config` outlives the loop.
    using SetupHook = std::function<std::expected<void, std::string>()>;
    virtual std::expected<int, std::string> run_event_loop(const ShellConfig& config, SetupHook setup) = 0;
    // Ends the event loop and with it the process, with this exit code.
    virtual void exit(int code) = 0;
    // Starts the program again in place (same arguments) and ends this one.
    virtual void restart() = 0;

    // Windows by label; nullptr when there is none.
    virtual Window* window(std::string_view label) = 0;
    virtual void set_window_event_hook(WindowEventHook hook) = 0;

    // The notification-area icons; TrayPort::unavailable() when this desktop
    // has none. Main thread only.
    virtual TrayPort& trays() { return TrayPort::unavailable(); }

    // Events to the dashboard, by name, in emit order.
    virtual void emit(std::string event, OrderedJson payload) = 0;
    // Any thread: whether an event of this name emitted now would reach a
    // page. False lets the caller skip building what nobody would see (a
    // page that starts listening reads the current state itself); an emit
    // goes out just the same either way.
    virtual bool has_listener(std::string_view event) const = 0;

    // The handler of the program's IPC commands. Until one is installed every
    // command is refused as unknown.
    virtual void set_ipc_handler(IpcHandler handler) = 0;
    // A framework service that the dashboard calls as "<service>.<operation>"
    // (the handler gets the operation as its name). Calls are checked
    // against the permission table before they reach it.
    virtual void register_service(std::string service, IpcHandler handler) = 0;
    // The shell's own native dialogs (message, ask, open, save).
    virtual IpcHandler dialog_service() = 0;

    // The application's folders.
    virtual DirResult config_dir() const = 0;
    virtual DirResult data_dir() const = 0;
    virtual DirResult download_dir() const = 0;
};

}  // namespace vl
