// The one entry point of each operation that lives in its own module, as the
// table of action types calls it: media buttons, programs, commands, links,
// power actions, sounds and board switches.
#pragma once

#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"

namespace vl {

struct App;

boost::asio::awaitable<ActionResult> route_media_action(App& app, std::string_view media_action);
boost::asio::awaitable<ActionResult> route_app_action(App& app, std::string_view app_path);
boost::asio::awaitable<ActionResult> route_command_action(App& app, std::string_view command_value);
boost::asio::awaitable<ActionResult> route_link_action(App& app, std::string_view link_url);
boost::asio::awaitable<ActionResult> route_system_action(App& app, std::string_view system_action);
boost::asio::awaitable<ActionResult> route_sound_action(App& app, std::string_view sound_file);
boost::asio::awaitable<ActionResult> route_board_action(App& app, std::string_view board_id);

}  // namespace vl
