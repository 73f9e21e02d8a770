// Pad messages find their handler in tables that each subsystem declares for
// the types it handles; the top floor only joins the tables. A row names the
// type (compared exactly), whether the handler runs inline in the connection
// task, in message order, or as a side task of its own that the connection
// neither waits for nor cancels, and the handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "link/pad_context.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

enum class PadRun { inline_turn, side_task };

// One message as its handler gets it.
struct PadMessage {
    App& app;
    // The connection the message came from; inline handlers only (a side task
    // may outlive it).
    PadContext* context = nullptr;
    std::string type;
    std::optional<Json> payload;
    // Side tasks: the sender's registry name when the message came ("" when it
    // has none), and the way to answer this pad alone.
    std::string sender_name;
    OutboxSender outbox;
};

using PadHandler = boost::asio::awaitable<void> (*)(PadMessage message);

struct PadRoute {
    std::string_view type;
    PadRun run;
    PadHandler handler;
};

// The device link's own rows: "ping", "client_info", "audio_outputs",
// "audio_claim" inline; "set_accent" as a side task.
std::vector<PadRoute> link_pad_routes();

// The dispatcher of the joined tables. Types without a row are ignored.
PadDispatcher pad_dispatcher(std::vector<PadRoute> routes);

}  // namespace vl
