#include "app/run.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include <unistd.h>

#include "actions/link_action.hpp"
#include "app/framework_services.hpp"
#include "audio/audio_state.hpp"
#include "app/ipc_dispatch.hpp"
#include "app/main_window.hpp"
#include "actions/action_state.hpp"
#include "app/setup.hpp"
#include "clip/clip_state.hpp"
#include "context/app_context.hpp"
#include "context/asset_content_type.hpp"
#include "context/asset_embedded.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/layout_file.hpp"
#include "link/link_state.hpp"
#include "link/ws_listener.hpp"
#include "platform/process_limits.hpp"
#include "platform/single_instance.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/headless/headless_shell.hpp"
#include "platform/shell/page_store.hpp"
#include "platform/shell/window/window_shell_loader.hpp"
#include "platform/updater/updater.hpp"
#include "util/clock.hpp"
#include "util/file_io.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr std::size_t kLayoutSeedMaxBytes = 32u << 20;

[[noreturn]] void fatal(const std::string& message) {
    log_line("error", "app", message);
    std::_Exit(1);
}

std::filesystem::path program_file() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::string working_dir() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// The dashboard's files from the embedded table, each decompressed per request.
template <class File>
auto dashboard_files(const AssetTable& table) {
    return [&table](std::string_view path) -> std::optional<File> {
        auto body = table.lookup(path);
        if (!body) return std::nullopt;
        return File{std::string(asset_content_type(path)), std::move(*body)};
    };
}

// The headless dashboard's files: as stored when the browser accepts Brotli.
DashboardAssets dashboard_assets(const AssetTable& table) {
    auto plain = dashboard_files<DashboardAsset>(table);
    return [&table, plain](std::string_view path, bool brotli_accepted) -> std::optional<DashboardAsset> {
        if (!brotli_accepted) return plain(path);
        auto stored = table.compressed(path);
        if (!stored) return std::nullopt;
        return DashboardAsset{std::string(asset_content_type(path)),
                              std::string(reinterpret_cast<const char*>(stored->data()), stored->size()), true};
    };
}

// The page's storage in the data folder, shared by both shells. A store that
// has no file yet starts from the layout.json of an earlier version as its
// saved copy, so that its first page pushes that layout back instead of the
// built-in default.
std::shared_ptr<PageStore> page_store() {
    auto data = app_data_dir(kAppIdentifier);
    if (!data) fatal("Failed to resolve data dir: " + data.error());
    return std::make_shared<PageStore>(*data / kPageStoreFileName, [] {
        auto config = app_config_dir(kAppIdentifier);
        if (!config) return Json::object();
        auto text = read_file_no_follow(*config / kLayoutFileName, kLayoutSeedMaxBytes);
        if (!text) return Json::object();
        return Json{{"local_layout", *text}};
    });
}

std::unique_ptr<Shell> headless_shell(Runtime& runtime, const std::filesystem::path& runtime_dir,
                                      const std::filesystem::path& program, const std::vector<std::string>& args,
                                      const AssetTable& assets, std::shared_ptr<PageStore> store) {
    auto options = headless_options_from_env();
    if (!options) fatal(options.error());
    options->runtime_dir = runtime_dir;
    options->program = program;
    options->args = args;
    options->assets = dashboard_assets(assets);
    options->page_store = std::move(store);
    return std::make_unique<HeadlessShell>(runtime, std::string(kAppIdentifier), std::move(*options));
}

// The window shell when a display exists (or VELMORA_SHELL asks for it);
// a display that cannot be used falls back to the headless shell unless
// the window was asked for by name.
std::unique_ptr<Shell> open_shell(Runtime& runtime, const std::filesystem::path& runtime_dir,
                                  const std::filesystem::path& program, const std::vector<std::string>& args,
                                  const AssetTable& assets, Ports& ports, const std::shared_ptr<PageStore>& store) {
    auto kind = shell_kind_from_env();
    if (!kind) fatal(kind.error());
    if (*kind == ShellKind::headless) return headless_shell(runtime, runtime_dir, program, args, assets, store);
    WindowShellParams params;
    params.identifier = std::string(kAppIdentifier);
    params.program = program;
    params.args = args;
    params.runtime_dir = runtime_dir;
    params.files = dashboard_files<PageFile>(assets);
    params.page_store = page_store_handler(store, [&runtime](std::function<void()> job) {
        asio::post(runtime.blocking_pool(), std::move(job));
    });
    params.open_external = [&ports](std::string url) {
        auto opened = open_link(*ports.processes, url);
        if (!opened) log_line("warn", "app", "link not opened: " + opened.error());
    };
    const char* hooks = std::getenv("VELMORA_TEST_HOOKS");
    params.test_hooks = hooks != nullptr && std::string_view(hooks) == "1";
    auto shell = load_window_shell(params);
    if (shell) return std::move(*shell);
    const char* requested = std::getenv("VELMORA_SHELL");
    if (requested != nullptr && std::string_view(requested) == "window") fatal(shell.error());
    log_line("warn", "app", shell.error() + "; the dashboard is served on loopback instead");
    return headless_shell(runtime, runtime_dir, program, args, assets, store);
}

// The shell, with the page storage's changes announced to every open
// dashboard, so that one that shows an older saved layout hears of it.
std::unique_ptr<Shell> select_shell(Runtime& runtime, const std::filesystem::path& runtime_dir,
                                    const std::filesystem::path& program, const std::vector<std::string>& args,
                                    const AssetTable& assets, Ports& ports) {
    auto store = page_store();
    auto shell = open_shell(runtime, runtime_dir, program, args, assets, ports, store);
    store->set_change_listener([target = shell.get()](const std::vector<std::string>& keys) {
        OrderedJson payload = OrderedJson::object();
        payload["keys"] = keys;
        target->emit(std::string(kPageStorageChangedEvent), std::move(payload));
    });
    return shell;
}

// What the shell is told of the application, as plain data.
ShellConfig shell_config(const AppContext& context) {
    return {context.product_name, context.version,      context.identifier, context.window,
            context.default_window_icon, context.permissions, page_policy()};
}

// Later launches of the program. The single-instance service starts before
// the shell exists; a launch that arrives before then is handed over once it
// does, and the handle is looked up when the loop runs it. The running
// instance only shows its window, so the latest launch stands for all.
class LaterLaunches {
public:
    explicit LaterLaunches(std::atomic<App*>& app) : app_(app) {}

    void arrived(SecondLaunch launch) {
        std::lock_guard guard(lock_);
        if (shell_ != nullptr) return hand_over(std::move(launch));
        waiting_ = std::move(launch);
    }

    void attach(Shell& shell) {
        std::lock_guard guard(lock_);
        shell_ = &shell;
        if (waiting_) hand_over(*std::exchange(waiting_, std::nullopt));
    }

private:
    void hand_over(SecondLaunch launch) {
        shell_->post_to_main([&app = app_, launch = std::move(launch)] {
            if (App* handle = app.load()) on_second_instance(*handle, launch);
        });
    }

    std::atomic<App*>& app_;
    std::mutex lock_;
    Shell* shell_ = nullptr;
    std::optional<SecondLaunch> waiting_;
};

IpcHandler unavailable_service(std::string service, std::string why) {
    return [service = std::move(service), why = std::move(why)](std::string operation, Json, IpcDone done) {
        done(IpcOutcome::err(service + "." + operation + ": " + why));
    };
}

}  // namespace

int run(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    raise_open_file_limit();
    return_large_blocks_when_freed();
    std::vector<std::string> args(argv, argv + argc);
    std::filesystem::path program = program_file();
    // Its workers start once the pad port listens: nothing before needs them.
    Runtime runtime{Runtime::Deferred{}};

    auto runtime_dir = app_runtime_dir(kAppIdentifier);
    if (!runtime_dir) fatal(runtime_dir.error());
    if (auto ok = ensure_private_dir(*runtime_dir); !ok) fatal(ok.error());

    // The handle exists once the context is built; a later launch that
    // arrives before that is shown when the loop starts.
    std::atomic<App*> app_handle{nullptr};
    LaterLaunches later_launches(app_handle);
    std::unique_ptr<SingleInstance> instance;
    auto role = SingleInstance::acquire(
        *runtime_dir, runtime.io(), SecondLaunch{args, working_dir()},
        [&later_launches](SecondLaunch launch) { later_launches.arrived(std::move(launch)); }, instance);
    if (!role) fatal("single instance: " + role.error());
    if (*role == SingleInstance::Outcome::handed_over) std::_Exit(0);

    // The pad port listens before the dashboard, the tray and the context
    // are built; pads that connect meanwhile wait in its queue until the
    // setup starts the server, which then has all it serves them with.
    CoreState core(runtime.executor());
    WsListener pad_listener = bind_ws_listener(core.server_config, app_config_dir(kAppIdentifier), runtime.executor());
    runtime.start_workers();

    auto assets = embedded_asset_table();
    if (!assets) fatal("embedded web assets: " + assets.error());
    Ports ports;
    std::unique_ptr<Shell> shell_owner = select_shell(runtime, *runtime_dir, program, args, *assets, ports);
    Shell& shell = *shell_owner;
    later_launches.attach(shell);

    ports = select_ports({std::string(kProductName), program, {"--hidden"}});
    shell.register_service("autostart", autostart_service(*ports.autostart, runtime));
    shell.register_service("dialog", shell.dialog_service());
    shell.register_service("process", process_service(shell, runtime));
    shell.set_ipc_handler([&app_handle](std::string name, Json args, IpcDone done) {
        App* app = app_handle.load();
        if (app == nullptr) return done(IpcOutcome::err("the application is still starting"));
        invoke_dispatch(*app, std::move(name), std::move(args), std::move(done));
    });
    shell.set_window_event_hook([&app_handle](Window& window, WindowEvent& event) {
        if (App* app = app_handle.load()) handle_window_event(*app, window, event);
    });

    // Built once, here on the main thread: it needs no deep stack, and a
    // thread of its own cost a hand-over to a new thread and back (of
    // milliseconds on a busy machine). A failure ends the process inside.
    AppContext context = generate_app_context();
    // The updater knows its version, endpoint and key from the context.
    std::unique_ptr<Updater> updater;
    auto sources = updater_sources(context.updater.endpoints.empty() ? "" : context.updater.endpoints.front(),
                                   context.updater.pubkey);
    if (sources) {
        updater = std::make_unique<Updater>(std::move(*sources), context.version, program);
        shell.register_service("updater", updater_service(*updater, shell, runtime, *ports.processes));
    } else {
        log_line("error", "app", "updater: " + sources.error());
        shell.register_service("updater", unavailable_service("updater", sources.error()));
    }
    SystemClock clock;
    LinkEvents link_events;
    link_events.emit = [&shell](std::string event, OrderedJson payload) { shell.emit(std::move(event), std::move(payload)); };
    link_events.listened = [&shell](std::string_view event) { return shell.has_listener(event); };
    LinkState link(runtime.executor(), std::move(link_events));
    ActionState actions(runtime.executor(), *ports.input, *ports.volume);
    AudioState audio(runtime.executor(), ports.capture.get(), ports.volume.get(), actions.volume_cells, core.flags);
    ClipState clip(clock, *ports.clipboard);
    App app{context, shell, runtime, clock, ports, core};
    app.link = &link;
    app.actions = &actions;
    app.audio = &audio;
    app.clip = &clip;
    app.args = args;
    app.program_path = program;
    app_handle = &app;

    ShellConfig config = shell_config(context);
    auto code = shell.run_event_loop(config, [&app, &pad_listener] { return setup_app(app, std::move(pad_listener)); });
    if (!code) fatal(code.error());
    std::_Exit(*code);
}

}  // namespace vl
