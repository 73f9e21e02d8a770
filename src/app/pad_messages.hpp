// The routing of pad messages: each valid message from a pad goes to its
// handler, inline in the connection task or as a side task of its own.
#pragma once

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "link/pad_context.hpp"
#include "link/pad_handlers.hpp"

namespace vl {

struct App;

// Handles one message: returns once an inline handler is done, or as soon as
// a side task has been started. Types without a handler are ignored.
boost::asio::awaitable<void> dispatch_pad_message(PadContext& context, PadMessageState& state, WSMessage message);

// The dispatcher for LinkState::dispatcher, with its own process-wide state.
PadDispatcher make_pad_dispatcher();

// Side task of "set_board": a failed switch is an error toast to every pad.
boost::asio::awaitable<void> handle_set_board(App& app, std::string board_id);

// Side task of "get_master_volume": every pad is told the level when it can
// be read; otherwise nothing is sent.
boost::asio::awaitable<void> handle_get_master_volume(App& app);

}  // namespace vl
