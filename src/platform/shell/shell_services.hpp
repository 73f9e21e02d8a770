// What every shell does with a call of the page alike: the program's IPC
// commands go to the installed handler; a framework service
// "<service>.<operation>" is checked against the permission table, then
// goes to the service registered under that name or, failing that, to the
// shell's own services on the main window (app facts, window sizes and
// states, zoom), which run on the main thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/ipc.hpp"
#include "platform/shell/shell.hpp"
#include "platform/shell/shell_config.hpp"

namespace vl {

class ShellServices {
public:
    using PostToMain = std::function<void(std::function<void()>)>;
    // The main window, on the main thread; nullptr while there is none.
    using MainWindow = std::function<Window*()>;

    ShellServices(PostToMain post_to_main, MainWindow main_window)
        : post_to_main_(std::move(post_to_main)), main_window_(std::move(main_window)) {}

    // Before the first call arrives: the event loop's start.
    void set_config(const ShellConfig& config) { config_ = &config; }

    void set_ipc_handler(IpcHandler handler);
    void register_service(std::string service, IpcHandler handler);

    // A call named as the page's invoke() names it: with a dot a service,
    // else a command.
    void call(std::string name, Json args, IpcDone done);
    void command(std::string name, Json args, IpcDone done);
    void service(std::string name, Json args, IpcDone done);

private:
    std::optional<IpcOutcome> builtin(std::string_view service, std::string_view operation, const Json& args);

    PostToMain post_to_main_;
    MainWindow main_window_;
    const ShellConfig* config_ = nullptr;
    std::mutex lock_;
    IpcHandler ipc_handler_;
    std::map<std::string, IpcHandler, std::less<>> services_;
};

// {"label", "visible", "minimized", "focused", "title", "width", "height",
// "minWidth", "minHeight", "zoom"}: a window as the test surfaces show it.
Json window_state_json(const WindowState& state);

}  // namespace vl
