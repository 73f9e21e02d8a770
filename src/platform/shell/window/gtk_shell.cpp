#include "platform/shell/window/gtk_shell.hpp"

#include <gtk/gtk.h>

#include "platform/shell/restart_in_place.hpp"
#include "platform/shell/window/gtk_dialogs.hpp"
#include "platform/shell/window/gtk_tray.hpp"
#include "platform/shell/window/gtk_web_window.hpp"
#include "platform/shell/window/page_rules.hpp"
#include "platform/shell/window/gtk_test_bus.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

// One posted closure; GLib frees it after its one run.
gboolean run_posted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

GtkShell::GtkShell(WindowShellParams params)
    : params_(std::move(params)),
      services_([this](std::function<void()> job) { post_to_main(std::move(job)); },
                [this] { return static_cast<Window*>(main_window_.get()); }) {
    dialogs_ = std::make_unique<GtkDialogs>(
        *this, [this] { return main_window_ ? GTK_WINDOW(main_window_->widget()) : nullptr; });
}

GtkShell::~GtkShell() = default;

void GtkShell::post_to_main(std::function<void()> job) {
    // Idle sources of one priority run in the order they were added.
    g_idle_add_full(G_PRIORITY_DEFAULT, &run_posted, new std::function<void()>(std::move(job)), &free_posted);
}

bool GtkShell::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

std::expected<int, std::string> GtkShell::run_event_loop(const ShellConfig& config, SetupHook setup) {
    services_.set_config(config);
    auto data = data_dir();
    if (!data) return std::unexpected("Failed to resolve data dir: " + data.error());
    WebWindowHooks hooks;
    hooks.close_requested = [this] { request_close(); };
    hooks.call = [this](std::string call, IpcDone done) {
        auto parsed = parse_bridge_call(call);
        if (!parsed) return done(IpcOutcome::err(parsed.error()));
        if (auto method = page_storage_method(parsed->command)) {
            if (!params_.page_store) return done(IpcOutcome::not_found("no page storage"));
            return params_.page_store(std::string(*method), std::move(parsed->args), std::move(done));
        }
        services_.call(std::move(parsed->command), std::move(parsed->args), std::move(done));
    };
    hooks.open_external = params_.open_external;
    hooks.post_to_main = [this](std::function<void()> job) { post_to_main(std::move(job)); };
    hooks.files = params_.files;
    hooks.page_policy = config.page_policy.text(kPageOrigin, kPageOrigin, {script_hash_source(window_bridge_script())});
    main_window_ = std::make_unique<GtkWebWindow>(config.window, config.window_icon, *data, std::move(hooks));
    page_present_ = true;
    tray_ = std::make_unique<GtkTray>(params_.runtime_dir, config.window_icon);
    if (params_.test_hooks) test_bus_ = std::make_unique<TestBus>(*main_window_, params_.identifier);

    std::expected<void, std::string> setup_result;
    post_to_main([&] {
        setup_result = setup();
        if (!setup_result) exit(1);
    });
    gtk_main();
    if (!setup_result) return std::unexpected(setup_result.error());
    return exit_code_.value_or(0);
}

void GtkShell::exit(int code) {
    if (!on_main_thread()) return post_to_main([this, code] { exit(code); });
    if (exit_code_) return;
    exit_code_ = code;
    gtk_main_quit();
}

void GtkShell::restart() { restart_in_place(params_.program, params_.args); }

Window* GtkShell::window(std::string_view label) {
    if (main_window_ && label == main_window_->label()) return main_window_.get();
    return nullptr;
}

void GtkShell::set_window_event_hook(WindowEventHook hook) { window_hook_ = std::move(hook); }

TrayPort& GtkShell::trays() { return tray_ ? *tray_ : TrayPort::unavailable(); }

void GtkShell::emit(std::string event, OrderedJson payload) {
    post_to_main([this, event = std::move(event), payload = std::move(payload)] {
        if (main_window_) main_window_->dispatch_event(event, payload);
    });
}

bool GtkShell::has_listener(std::string_view) const { return page_present_; }

void GtkShell::set_ipc_handler(IpcHandler handler) { services_.set_ipc_handler(std::move(handler)); }

void GtkShell::register_service(std::string service, IpcHandler handler) {
    services_.register_service(std::move(service), std::move(handler));
}

IpcHandler GtkShell::dialog_service() { return dialogs_->service(); }

DirResult GtkShell::config_dir() const { return app_config_dir(params_.identifier); }
DirResult GtkShell::data_dir() const { return app_data_dir(params_.identifier); }
DirResult GtkShell::download_dir() const { return vl::download_dir(); }

void GtkShell::request_close() {
    if (!main_window_) return;
    WindowEvent event{WindowEvent::Kind::close_requested};
    if (window_hook_) window_hook_(*main_window_, event);
    if (event.close_prevented) return;
    // With its one window closed the application ends.
    exit(0);
}

}  // namespace vl
