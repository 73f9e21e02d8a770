// The headless desktop shell: no screen. The main window is a model, the
// dashboard is served on loopback to a browser (dashboard_server.hpp), and
// the test surface shows the window, tray and dialogs to tests.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/headless/dashboard_server.hpp"
#include "platform/shell/headless/headless_window.hpp"
#include "platform/shell/headless/main_loop.hpp"
#include "platform/shell/page_store.hpp"
#include "platform/shell/shell.hpp"
#include "platform/shell/shell_services.hpp"
#include "platform/sim/sim_tray.hpp"

namespace vl {

class Runtime;

struct HeadlessOptions {
    std::uint16_t dashboard_port = 18089;
    std::string token;  // the dashboard secret, 64 hex characters; empty: the kept one or a fresh one
    bool test_hooks = false;
    std::filesystem::path runtime_dir;
    std::filesystem::path program;
    std::vector<std::string> args;  // program path first
    // The page and its files by path ("/index.html"); without it every page is "not found".
    DashboardAssets assets;
    // The page's storage; without it the page keeps its own (the browser profile's).
    std::shared_ptr<PageStore> page_store;
};

// VELMORA_DASHBOARD_PORT, VELMORA_DASHBOARD_TOKEN (then removed from the
// environment, so that no child inherits the secret) and VELMORA_TEST_HOOKS.
// Without VELMORA_DASHBOARD_TOKEN the shell takes the secret that
// dashboard.json keeps (dashboard_secret) when it starts.
std::expected<HeadlessOptions, std::string> headless_options_from_env();

class HeadlessShell final : public Shell {
public:
    HeadlessShell(Runtime& runtime, std::string identifier, HeadlessOptions options);
    ~HeadlessShell() override;

    void post_to_main(std::function<void()> job) override;
    bool on_main_thread() const override;
    std::expected<int, std::string> run_event_loop(const ShellConfig& config, SetupHook setup) override;
    void exit(int code) override;
    void restart() override;

    Window* window(std::string_view label) override;
    void set_window_event_hook(WindowEventHook hook) override;
    TrayPort& trays() override { return tray_; }
    void emit(std::string event, OrderedJson payload) override;
    // Every events socket receives every event, so any open one listens.
    bool has_listener(std::string_view event) const override;
    void set_ipc_handler(IpcHandler handler) override;
    void register_service(std::string service, IpcHandler handler) override;
    IpcHandler dialog_service() override;

    DirResult config_dir() const override;
    DirResult data_dir() const override;
    DirResult download_dir() const override;

    std::uint16_t dashboard_port() const;

private:
    void handle_test(std::string name, Json args, IpcDone done);
    void request_close();
    IpcOutcome click_tray_item(const Json& args);
    std::optional<Json> next_dialog_answer();
    std::string dialog_start_path(const Json& args) const;

    Runtime& runtime_;
    std::string identifier_;
    HeadlessOptions options_;
    MainLoop loop_;
    std::unique_ptr<HeadlessWindow> main_window_;
    WindowEventHook window_hook_;
    SimTray tray_;
    ShellServices services_;
    std::mutex dialogs_lock_;
    std::deque<Json> dialog_answers_;
    std::unique_ptr<DashboardServer> server_;
};

}  // namespace vl
