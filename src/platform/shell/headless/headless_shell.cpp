#include "platform/shell/headless/headless_shell.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/runtime.hpp"
#include "platform/shell/headless/dashboard_auth.hpp"
#include "platform/shell/headless/dashboard_server.hpp"
#include "platform/shell/restart_in_place.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::expected<HeadlessOptions, std::string> headless_options_from_env() {
    HeadlessOptions options;
    if (const char* port = std::getenv("VELMORA_DASHBOARD_PORT")) {
        auto parsed = parse_port(port);
        if (!parsed) return std::unexpected(std::string("VELMORA_DASHBOARD_PORT must be a port number (0 to 65535)"));
        options.dashboard_port = *parsed;
    }
    if (const char* token = std::getenv("VELMORA_DASHBOARD_TOKEN")) {
        if (!is_dashboard_token(token)) {
            return std::unexpected(std::string("VELMORA_DASHBOARD_TOKEN must be 64 lower-case hex characters"));
        }
        options.token = token;
        ::unsetenv("VELMORA_DASHBOARD_TOKEN");
    }
    const char* hooks = std::getenv("VELMORA_TEST_HOOKS");
    options.test_hooks = hooks != nullptr && std::string_view(hooks) == "1";
    return options;
}

HeadlessShell::HeadlessShell(Runtime& runtime, std::string identifier, HeadlessOptions options)
    : runtime_(runtime),
      identifier_(std::move(identifier)),
      options_(std::move(options)),
      services_([this](std::function<void()> job) { post_to_main(std::move(job)); },
                [this] { return static_cast<Window*>(main_window_.get()); }) {}

HeadlessShell::~HeadlessShell() = default;

void HeadlessShell::post_to_main(std::function<void()> job) { loop_.post(std::move(job)); }

bool HeadlessShell::on_main_thread() const { return loop_.on_main_thread(); }

std::expected<int, std::string> HeadlessShell::run_event_loop(const ShellConfig& config, SetupHook setup) {
    services_.set_config(config);
    main_window_ = std::make_unique<HeadlessWindow>(config.window);

    DashboardHandlers handlers;
    handlers.command = [this](std::string name, Json args, IpcDone done) {
        services_.command(std::move(name), std::move(args), std::move(done));
    };
    handlers.service = [this](std::string name, Json args, IpcDone done) {
        services_.service(std::move(name), std::move(args), std::move(done));
    };
    handlers.test = [this](std::string name, Json args, IpcDone done) {
        handle_test(std::move(name), std::move(args), std::move(done));
    };
    if (options_.page_store) {
        handlers.storage = page_store_handler(options_.page_store, [this](std::function<void()> job) {
            asio::post(runtime_.blocking_pool(), std::move(job));
        });
    }
    handlers.asset = options_.assets;
    if (!handlers.asset) handlers.asset = [](std::string_view, bool) -> std::optional<DashboardAsset> {
            return std::nullopt;
        };
    // The page's IPC and assets come from its own origin.
    handlers.page_policy = [&config](std::string_view origin, const std::vector<std::string>& script_hashes) {
        return config.page_policy.text(origin, origin, script_hashes);
    };
    if (options_.token.empty()) {
        auto secret = dashboard_secret(options_.runtime_dir);
        if (!secret) return std::unexpected(secret.error());
        options_.token = std::move(*secret);
    }
    DashboardServerOptions server_options{options_.dashboard_port, options_.token, options_.test_hooks};
    auto server = DashboardServer::start(runtime_.io(), server_options, std::move(handlers));
    if (!server) return std::unexpected(server.error());
    server_ = std::move(*server);

    if (auto written = write_dashboard_session_file(options_.runtime_dir, server_->port(), options_.token); !written) {
        log_line("warn", "app", "dashboard session file not written: " + written.error());
    }
    log_line("info", "app",
             "dashboard on " + server_->origin() + "/ (sign-in link in " +
                 (options_.runtime_dir / "dashboard.json").string() + ")");

    std::expected<void, std::string> setup_result;
    loop_.post([&] {
        setup_result = setup();
        if (!setup_result) loop_.quit(1);
    });
    int code = loop_.run();
    if (!setup_result) return std::unexpected(setup_result.error());
    return code;
}

void HeadlessShell::exit(int code) { loop_.quit(code); }

void HeadlessShell::restart() {
    // The dashboard keeps working across the restart: same port, same secret.
    ::setenv("VELMORA_DASHBOARD_TOKEN", options_.token.c_str(), 1);
    if (server_) ::setenv("VELMORA_DASHBOARD_PORT", std::to_string(server_->port()).c_str(), 1);
    restart_in_place(options_.program, options_.args);
    ::unsetenv("VELMORA_DASHBOARD_TOKEN");
}

Window* HeadlessShell::window(std::string_view label) {
    if (main_window_ && label == main_window_->label()) return main_window_.get();
    return nullptr;
}

void HeadlessShell::set_window_event_hook(WindowEventHook hook) { window_hook_ = std::move(hook); }

void HeadlessShell::emit(std::string event, OrderedJson payload) {
    if (server_) server_->emit(std::move(event), std::move(payload));
}

bool HeadlessShell::has_listener(std::string_view) const { return server_ && server_->has_listeners(); }

void HeadlessShell::set_ipc_handler(IpcHandler handler) { services_.set_ipc_handler(std::move(handler)); }

void HeadlessShell::register_service(std::string service, IpcHandler handler) {
    services_.register_service(std::move(service), std::move(handler));
}

IpcHandler HeadlessShell::dialog_service() {
    return [this](std::string operation, Json args, IpcDone done) {
        if (operation != "open" && operation != "save" && operation != "ask" && operation != "confirm" &&
            operation != "message") {
            done(IpcOutcome::err("dialog." + operation + " is not available"));
            return;
        }
        // An answer queued through the test surface comes first; otherwise the
        // person at the page answers, through the page-side bridge.
        if (std::optional<Json> answer = next_dialog_answer()) {
            done(IpcOutcome::ok(std::move(*answer)));
            return;
        }
        Json reply{{"inPage", true}};
        if (operation == "open" || operation == "save") reply["defaultPath"] = dialog_start_path(args);
        done(IpcOutcome::ok(std::move(reply)));
    };
}

std::string HeadlessShell::dialog_start_path(const Json& args) const {
    std::filesystem::path given;
    if (auto it = args.find("defaultPath"); it != args.end() && it->is_string()) given = it->get<std::string>();
    if (given.is_absolute()) return given.string();
    // A bare name (an export's file name) starts in the user's downloads.
    auto folder = download_dir();
    if (!folder) return given.string();
    return (given.empty() ? *folder : *folder / given).string();
}

std::optional<Json> HeadlessShell::next_dialog_answer() {
    std::lock_guard guard(dialogs_lock_);
    if (dialog_answers_.empty()) return std::nullopt;
    Json answer = std::move(dialog_answers_.front());
    dialog_answers_.pop_front();
    return answer;
}

DirResult HeadlessShell::config_dir() const { return app_config_dir(identifier_); }
DirResult HeadlessShell::data_dir() const { return app_data_dir(identifier_); }
DirResult HeadlessShell::download_dir() const { return vl::download_dir(); }

std::uint16_t HeadlessShell::dashboard_port() const { return server_ ? server_->port() : 0; }

void HeadlessShell::request_close() {
    if (!main_window_) return;
    WindowEvent event{WindowEvent::Kind::close_requested};
    if (window_hook_) window_hook_(*main_window_, event);
    if (event.close_prevented) return;
    // The window goes away; with no window left the application ends.
    main_window_.reset();
    loop_.quit(0);
}

IpcOutcome HeadlessShell::click_tray_item(const Json& args) {
    auto id = args.is_object() ? args.find("id") : args.end();
    if (!args.is_object() || id == args.end() || !id->is_string()) return IpcOutcome::err("tray/click needs a text \"id\"");
    auto clicked = tray_.click_item(id->get<std::string>());
    return clicked ? IpcOutcome::ok(nullptr) : IpcOutcome::err(clicked.error());
}

void HeadlessShell::handle_test(std::string name, Json args, IpcDone done) {
    if (name == "POST dialogs") {
        auto answers = args.find("answers");
        if (!args.is_object() || answers == args.end() || !answers->is_array()) {
            done(IpcOutcome::err("dialogs needs an array \"answers\""));
            return;
        }
        std::lock_guard guard(dialogs_lock_);
        dialog_answers_.assign(answers->begin(), answers->end());
        done(IpcOutcome::ok(nullptr));
        return;
    }
    post_to_main([this, name = std::move(name), args = std::move(args), done = std::move(done)] {
        if (name == "GET window") {
            done(IpcOutcome::ok(main_window_ ? window_state_json(main_window_->state()) : Json(nullptr)));
        } else if (name == "POST window/close") {
            request_close();
            done(IpcOutcome::ok(nullptr));
        } else if (name == "GET tray") {
            done(IpcOutcome::ok(tray_.first_tray_json()));
        } else if (name == "POST tray/click") {
            done(click_tray_item(args));
        } else {
            done(IpcOutcome::not_found("unknown test path: " + name));
        }
    });
}

}  // namespace vl
