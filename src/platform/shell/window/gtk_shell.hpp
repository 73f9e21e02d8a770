// The window shell: the GTK main loop on the main thread, the main window
// with the dashboard in a web view, the tray icon over StatusNotifier and
// native dialogs. Built into its own module (window_module.hpp).
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/shell/shell.hpp"
#include "platform/shell/shell_services.hpp"
#include "platform/shell/window/window_module.hpp"

namespace vl {

class GtkDialogs;
class GtkTray;
class GtkWebWindow;
class TestBus;

class GtkShell final : public Shell {
public:
    explicit GtkShell(WindowShellParams params);
    ~GtkShell() override;

    void post_to_main(std::function<void()> job) override;
    bool on_main_thread() const override;
    std::expected<int, std::string> run_event_loop(const ShellConfig& config, SetupHook setup) override;
    void exit(int code) override;
    void restart() override;

    Window* window(std::string_view label) override;
    void set_window_event_hook(WindowEventHook hook) override;
    TrayPort& trays() override;
    void emit(std::string event, OrderedJson payload) override;
    // The page's listeners live in its script; every event is handed to the
    // page, so it listens as long as it is there.
    bool has_listener(std::string_view event) const override;
    void set_ipc_handler(IpcHandler handler) override;
    void register_service(std::string service, IpcHandler handler) override;
    IpcHandler dialog_service() override;

    DirResult config_dir() const override;
    DirResult data_dir() const override;
    DirResult download_dir() const override;

private:
    void request_close();

    WindowShellParams params_;
    std::thread::id main_thread_ = std::this_thread::get_id();
    std::optional<int> exit_code_;
    std::unique_ptr<GtkWebWindow> main_window_;
    std::atomic<bool> page_present_{false};  // main_window_ made, for other threads
    std::unique_ptr<GtkTray> tray_;
    std::unique_ptr<GtkDialogs> dialogs_;
    std::unique_ptr<TestBus> test_bus_;
    WindowEventHook window_hook_;
    ShellServices services_;
};

}  // namespace vl
