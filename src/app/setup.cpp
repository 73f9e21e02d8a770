#include "app/setup.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "actions/action_runner.hpp"
#include "actions/custom_data_feed.hpp"
#include "actions/metrics_feed.hpp"
#include "app/autostart_entry.hpp"
#include "app/lan_watch.hpp"
#include "app/main_window.hpp"
#include "app/tray.hpp"
#include "audio/relay_listener.hpp"
#include "app/pad_messages.hpp"
#include "clip/blob_http.hpp"
#include "link/blob_socket.hpp"
#include "context/app_context.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/prefs.hpp"
#include "link/link_state.hpp"
#include "link/ws_server.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"

namespace vl {
namespace {

void apply_prefs(App& app) {
    Json prefs = load_prefs(app.config_dir());
    CoreFlags& flags = app.core.flags;
    flags.set_run_in_background(pref_bool(prefs, kPrefRunInBackground, flags.run_in_background()));
    flags.set_audio_normalize(pref_bool(prefs, kPrefAudioNormalize, flags.audio_normalize()));
}

void apply_dev_title(App& app) {
    if (!is_dev_identifier(app.context.identifier)) return;
    if (Window* window = get_main_window(app)) window->set_title(app_display_name(app.context.identifier));
}

void apply_start_visibility(App& app) {
    if (app.core.flags.run_in_background() && has_hidden_arg(app.args)) {
        hide_main_window(app);
    } else if (Window* window = get_main_window(app)) {
        window->show();
    }
}

}  // namespace

std::expected<void, std::string> setup_app(App& app) {
    apply_prefs(app);
    install_tray_refresh_hooks(app);
    if (app.core.flags.run_in_background()) {
        if (auto error = create_main_tray(app)) return std::unexpected(*error);
    }
    ensure_autostart_hidden_arg(app);
    apply_dev_title(app);
    apply_start_visibility(app);
    app.link->dispatcher = make_pad_dispatcher();
    app.link->blob_handler = [](App& app, BlobSocket blob) { return serve_blob_request(app, std::move(blob.socket)); };
    // Background tasks, in order: the WebSocket server first, then (once the
    // configuration folder is known) the feeds, the PC-volume report, the LAN
    // watcher, now playing and the audio relay starter, as each is built.
    asio::co_spawn(app.runtime.executor(), run_ws_server(app), asio::detached);
    auto config_dir = app.config_dir();
    if (!config_dir) return std::unexpected("Failed to resolve config dir: " + config_dir.error());
    asio::co_spawn(app.runtime.executor(), metrics_task(app, *config_dir), asio::detached);
    // Resolved again; should that fail, the feed finds no layout (and so runs
    // nothing) rather than reading one from the working folder.
    asio::co_spawn(app.runtime.executor(), custom_data_task(app, app.config_dir()), asio::detached);
    asio::co_spawn(app.runtime.executor(), watch_lan_ip(app), asio::detached);
    asio::co_spawn(app.runtime.executor(), start_audio_relay_task(app), asio::detached);
    listen_for_trigger_macro(app);
    return {};
}

}  // namespace vl
