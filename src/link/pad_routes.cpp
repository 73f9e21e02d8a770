#include "link/pad_routes.hpp"

#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/app.hpp"
#include "link/link_state.hpp"
#include "link/pad_handlers.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

asio::awaitable<void> on_ping(PadMessage message) {
    handle_ping(*message.context);
    co_return;
}

asio::awaitable<void> on_client_info(PadMessage message) {
    if (message.payload) {
        handle_client_info(*message.context, message.app.link->pad_message_state, *message.payload);
    }
    co_return;
}

asio::awaitable<void> on_audio_outputs(PadMessage message) {
    if (message.payload) handle_audio_outputs(*message.context, *message.payload);
    co_return;
}

asio::awaitable<void> on_audio_claim(PadMessage message) {
    co_await handle_audio_claim(message.app, message.payload.value_or(Json(nullptr)));
}

asio::awaitable<void> on_set_accent(PadMessage message) {
    // Statements, not a conditional: g++ 12 miscompiles one inside a co_await's arguments.
    std::optional<std::string> color;
    if (auto text = text_member(message.payload, "color")) color = std::string(*text);
    co_await handle_set_accent(message.app, std::move(color));
}

const PadRoute* find_route(const std::vector<PadRoute>& routes, std::string_view type) {
    for (const PadRoute& route : routes) {
        if (route.type == type) return &route;
    }
    return nullptr;
}

// The table is held by the task, so that it outlives any call.
asio::awaitable<void> dispatch_routed(std::shared_ptr<const std::vector<PadRoute>> table, PadContext& context,
                                      WSMessage message) {
    const PadRoute* route = find_route(*table, message.type);
    if (route == nullptr) co_return;
    App& app = context.app;
    PadMessage pad{app, nullptr, std::move(message.type), std::move(message.payload), {}, {}};
    if (route->run == PadRun::inline_turn) {
        pad.context = &context;
        co_await route->handler(std::move(pad));
        co_return;
    }
    pad.sender_name = app.link->clients.client_name(context.conn).value_or("");
    pad.outbox = context.outbox;
    asio::co_spawn(app.runtime.executor(), route->handler(std::move(pad)), asio::detached);
}

}  // namespace

std::vector<PadRoute> link_pad_routes() {
    return {
        {"ping", PadRun::inline_turn, on_ping},
        {"client_info", PadRun::inline_turn, on_client_info},
        {"audio_outputs", PadRun::inline_turn, on_audio_outputs},
        {"audio_claim", PadRun::inline_turn, on_audio_claim},
        {"set_accent", PadRun::side_task, on_set_accent},
    };
}

PadDispatcher pad_dispatcher(std::vector<PadRoute> routes) {
    auto table = std::make_shared<const std::vector<PadRoute>>(std::move(routes));
    return [table](PadContext& context, WSMessage message) { return dispatch_routed(table, context, std::move(message)); };
}

}  // namespace vl
