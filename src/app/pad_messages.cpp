#include "app/pad_messages.hpp"

#include <exception>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "actions/action_state.hpp"
#include "actions/board_switch.hpp"
#include "actions/master_volume.hpp"
#include "actions/media_control.hpp"
#include "actions/now_playing.hpp"
#include "actions/sound_upload.hpp"
#include "clip/clip_messages.hpp"
#include "core/app.hpp"
#include "link/link_state.hpp"
#include "platform/event_bus.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

// Side tasks run on the shared runtime; the connection neither waits for
// them nor cancels them.
void start_side_task(App& app, asio::awaitable<void> task) {
    asio::co_spawn(app.runtime.executor(), std::move(task), asio::detached);
}

std::optional<std::string> text_member(const std::optional<Json>& payload, const char* key) {
    if (!payload || !payload->is_object()) return std::nullopt;
    auto found = payload->find(key);
    if (found == payload->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

asio::awaitable<void> dispatch_pad_message(PadContext& context, PadMessageState& state, WSMessage message) {
    App& app = context.app;
    const std::string& type = message.type;
    const std::optional<Json>& payload = message.payload;
    if (type == "ping") {
        handle_ping(context);
    } else if (type == "press") {
        // A button comes as an object or an array; a string is not one.
        if (payload && (payload->is_object() || payload->is_array())) app.events.emit("trigger-macro", *payload);
    } else if (type == "get_master_volume") {
        start_side_task(app, handle_get_master_volume(app));
    } else if (type == "media_control") {
        if (auto action = text_member(payload, "action")) start_side_task(app, media_control_task(app, *action));
    } else if (type == "get_now_playing") {
        request_now_playing_refresh(app.actions->now_playing);
    } else if (type == "sound_upload") {
        if (payload) start_side_task(app, import_sound_upload(app, *payload));
    } else if (type == "set_board") {
        if (auto board_id = text_member(payload, "boardId")) start_side_task(app, handle_set_board(app, *board_id));
    } else if (type == "set_accent") {
        start_side_task(app, handle_set_accent(app, text_member(payload, "color")));
    } else if (type == "client_info") {
        if (payload) handle_client_info(context, state, *payload);
    } else if (type == "audio_outputs") {
        if (payload) handle_audio_outputs(context, *payload);
    } else if (type == "audio_claim") {
        co_await handle_audio_claim(app, payload.value_or(Json(nullptr)));
    } else if (type == "clip_get" || type == "clip_set" || type == "clip_offer") {
        std::string from = app.link->clients.client_name(context.conn).value_or("");
        start_side_task(app, handle_clip_message(app, type, std::move(from), payload, context.outbox));
    }
}

PadDispatcher make_pad_dispatcher() {
    auto state = std::make_shared<PadMessageState>();
    return [state](PadContext& context, WSMessage message) {
        return dispatch_pad_message(context, *state, std::move(message));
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
