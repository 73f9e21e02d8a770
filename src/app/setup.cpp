#include "app/setup.hpp"

#include <cstdint>
#include <functional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "actions/action_runner.hpp"
#include "actions/action_state.hpp"
#include "actions/custom_data_feed.hpp"
#include "actions/metrics_feed.hpp"
#include "actions/now_playing.hpp"
#include "app/autostart_entry.hpp"
#include "app/lan_watch.hpp"
#include "app/main_window.hpp"
#include "app/layout_effects.hpp"
#include "app/tray.hpp"
#include "audio/audio_state.hpp"
#include "audio/pc_volume_report.hpp"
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

// The relay sessions using the capture, which the audio feeds poll by.
std::function<std::uint64_t()> capture_subscribers(App& app) {
    return [&capture = app.audio->capture] { return audio_subscriber_count(capture); };
}

}  // namespace

std::expected<void, std::string> setup_app(App& app, WsListener pad_listener) {
    apply_prefs(app);
    install_tray_refresh_hooks(app);
    install_layout_save_effects(app);
    if (app.core.flags.run_in_background()) {
        if (auto error = create_main_tray(app)) return std::unexpected(*error);
    }
    ensure_autostart_hidden_arg(app);
    apply_dev_title(app);
    apply_start_visibility(app);
    app.link->dispatcher = make_pad_dispatcher();
    app.link->blob_handler = [](App& app, BlobSocket blob) { return serve_blob_request(app, std::move(blob)); };
    remove_stale_part_files(app);
    // A pad that starts streaming gets what is playing at once, with its picture.
    app.audio->capture.request_now_playing_refresh = [&app] { request_now_playing_refresh(app.actions->now_playing); };
    // Background tasks, in order: the WebSocket server first, then (once the
    // configuration folder is known) the feeds, the PC-volume report, the LAN
    // watcher, now playing and the audio relay starter.
    asio::co_spawn(app.runtime.executor(), run_ws_server(app, std::move(pad_listener)), asio::detached);
    auto config_dir = app.config_dir();
    if (!config_dir) return std::unexpected("Failed to resolve config dir: " + config_dir.error());
    asio::co_spawn(app.runtime.executor(), metrics_task(app, *config_dir), asio::detached);
    // Resolved again; should that fail, the feed finds no layout (and so runs
    // nothing) rather than reading one from the working folder.
    asio::co_spawn(app.runtime.executor(), custom_data_task(app, app.config_dir()), asio::detached);
    asio::co_spawn(app.runtime.executor(),
                   audio_stats_task(app, app.actions->volume_cells, capture_subscribers(app)), asio::detached);
    asio::co_spawn(app.runtime.executor(), watch_lan_ip(app), asio::detached);
    asio::co_spawn(app.runtime.executor(), now_playing_task(app, capture_subscribers(app)), asio::detached);
    asio::co_spawn(app.runtime.executor(), start_audio_relay_task(app), asio::detached);
    return {};
}

}  // namespace vl
