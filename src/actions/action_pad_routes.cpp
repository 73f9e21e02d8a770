#include "actions/action_pad_routes.hpp"

#include <exception>
#include <optional>

#include "actions/action_runner.hpp"
#include "actions/action_state.hpp"
#include "actions/board_switch.hpp"
#include "actions/master_volume.hpp"
#include "actions/media_control.hpp"
#include "actions/now_playing.hpp"
#include "actions/sound_upload.hpp"
#include "core/app.hpp"
#include "link/link_state.hpp"
#include "link/pad_handlers.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

asio::awaitable<void> on_press(PadMessage message) {
    if (message.payload) on_trigger_macro(message.app, *message.payload);
    co_return;
}

asio::awaitable<void> on_get_now_playing(PadMessage message) {
    request_now_playing_refresh(message.app.actions->now_playing);
    co_return;
}

asio::awaitable<void> on_get_master_volume(PadMessage message) { co_await handle_get_master_volume(message.app); }

asio::awaitable<void> on_media_control(PadMessage message) {
    if (auto action = text_member(message.payload, "action")) co_await media_control_task(message.app, std::string(*action));
}

asio::awaitable<void> on_sound_upload(PadMessage message) {
    if (message.payload) co_await import_sound_upload(message.app, std::move(*message.payload));
}

asio::awaitable<void> on_set_board(PadMessage message) {
    if (auto board_id = text_member(message.payload, "boardId")) co_await handle_set_board(message.app, std::string(*board_id));
}

}  // namespace

std::vector<PadRoute> action_pad_routes() {
    return {
        {"press", PadRun::inline_turn, on_press},
        {"get_master_volume", PadRun::side_task, on_get_master_volume},
        {"media_control", PadRun::side_task, on_media_control},
        {"get_now_playing", PadRun::inline_turn, on_get_now_playing},
        {"sound_upload", PadRun::side_task, on_sound_upload},
        {"set_board", PadRun::side_task, on_set_board},
    };
}

asio::awaitable<void> handle_set_board(App& app, std::string board_id) {
    auto switched = co_await switch_active_board(app, std::move(board_id));
    if (switched) co_return;
    co_await app.link->WS_HUB.broadcast_toast(error_toast(switched.error()));
}

asio::awaitable<void> handle_get_master_volume(App& app) {
    std::optional<float> level;
    try {
        EndpointVolumePort& port = app.actions->volume;
        level = co_await run_blocking(app.runtime.blocking_pool(), [&port] { return read_master_volume(port); });
    } catch (const std::exception&) {
        // A lost blocking task is the same as an unreadable volume: nothing is sent.
    }
    if (level) co_await broadcast_master_volume(app, *level);
}

}  // namespace vl
