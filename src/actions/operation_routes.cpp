#include "actions/operation_routes.hpp"

#include <string>

#include "actions/app_action.hpp"
#include "actions/board_switch.hpp"
#include "actions/command_action.hpp"
#include "actions/link_action.hpp"
#include "actions/media_control.hpp"
#include "actions/sound_playback.hpp"
#include "actions/system_action.hpp"
#include "core/app.hpp"
#include "platform/ports.hpp"

namespace vl {
namespace {

ProcessesPort& processes_of(App& app) { return *app.ports.processes; }

}  // namespace

boost::asio::awaitable<ActionResult> route_media_action(App& app, std::string_view media_action) {
    co_return co_await media_button_action(app, std::string(media_action));
}

boost::asio::awaitable<ActionResult> route_app_action(App& app, std::string_view app_path) {
    co_return launch_app_action(processes_of(app), app_path);
}

boost::asio::awaitable<ActionResult> route_command_action(App& app, std::string_view command_value) {
    ActionResult result = co_await run_command_action(processes_of(app), command_value);
    co_return result;
}

boost::asio::awaitable<ActionResult> route_link_action(App& app, std::string_view link_url) {
    co_return open_link(processes_of(app), link_url);
}

boost::asio::awaitable<ActionResult> route_system_action(App& app, std::string_view system_action) {
    co_return run_system_action(processes_of(app), system_action);
}

boost::asio::awaitable<ActionResult> route_sound_action(App& app, std::string_view sound_file) {
    ActionResult result = co_await play_sound_action(app, sound_file);
    co_return result;
}

boost::asio::awaitable<ActionResult> route_board_action(App& app, std::string_view board_id) {
    co_return co_await switch_active_board(app, std::string(board_id));
}

}  // namespace vl
