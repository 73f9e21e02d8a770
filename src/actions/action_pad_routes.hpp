// The action engine's rows of the pad-message table: "press" and
// "get_now_playing" inline; "get_master_volume", "media_control",
// "sound_upload" and "set_board" as side tasks.
#pragma once

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "link/pad_routes.hpp"

namespace vl {

struct App;

std::vector<PadRoute> action_pad_routes();

// Side task of "set_board": a failed switch is an error toast to every pad.
boost::asio::awaitable<void> handle_set_board(App& app, std::string board_id);

// Side task of "get_master_volume": every pad is told the level when it can
// be read; otherwise nothing is sent.
boost::asio::awaitable<void> handle_get_master_volume(App& app);

}  // namespace vl
