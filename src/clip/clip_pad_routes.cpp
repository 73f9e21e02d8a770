#include "clip/clip_pad_routes.hpp"

#include "clip/clip_messages.hpp"

namespace vl {
namespace {

boost::asio::awaitable<void> on_clip_message(PadMessage message) {
    co_await handle_clip_message(message.app, std::move(message.type), std::move(message.sender_name),
                                 std::move(message.payload), std::move(message.outbox));
}

}  // namespace

std::vector<PadRoute> clip_pad_routes() {
    return {
        {"clip_get", PadRun::side_task, on_clip_message},
        {"clip_set", PadRun::side_task, on_clip_message},
        {"clip_offer", PadRun::side_task, on_clip_message},
    };
}

}  // namespace vl
