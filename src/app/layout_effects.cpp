#include "app/layout_effects.hpp"

#include "app/tray.hpp"
#include "audio/relay_listener.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/link_state.hpp"
#include "link/pad_handlers.hpp"
#include "util/log.hpp"

namespace vl {

std::shared_ptr<const std::string> sync_layout_of_save(App& app, const LayoutCommit& commit) {
    return std::make_shared<const std::string>(app.link->sync_layout_message.render(commit.written()));
}

boost::asio::awaitable<void> after_layout_save(App& app, const LayoutCommit& commit,
                                               std::shared_ptr<const std::string> message, LayoutSaveEffects effects) {
    if (effects.sync_relay) {
        if (auto relay_error = co_await sync_audio_relay(app, commit.written())) {
            log_line("error", "audio", "sync audio server failed: " + *relay_error);
            co_await app.link->WS_HUB.broadcast_toast(error_toast(*relay_error));
        }
    }
    if (effects.rebuild_tray) (void)refresh_tray_menu(app, commit.snapshot);
    // The file's layout as the owner keeps it: a pad greeted next gets these bytes too.
    if (commit.written_normalised()) app.link->sync_layout_message.keep(commit.snapshot, message);
    co_await app.link->WS_HUB.broadcast_encoded(std::move(message));
}

void install_layout_save_effects(App& app) {
    app.core.layout_saves.set_after_save([&app](const LayoutCommit& commit) { return sync_layout_of_save(app, commit); },
                                         after_layout_save);
}

}  // namespace vl
