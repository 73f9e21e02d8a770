#include "actions/operation_routes.hpp"

#include <string>

#include "core/app.hpp"

namespace vl {
namespace {

ActionResult not_in_this_build(std::string_view action_type) {
    return std::unexpected(std::string(action_type) + " actions are not available in this build");
}

}  // namespace

boost::asio::awaitable<ActionResult> route_app_action(App&, std::string_view) { co_return not_in_this_build("app"); }

boost::asio::awaitable<ActionResult> route_command_action(App&, std::string_view) {
    co_return not_in_this_build("command");
}

boost::asio::awaitable<ActionResult> route_link_action(App&, std::string_view) { co_return not_in_this_build("link"); }

boost::asio::awaitable<ActionResult> route_system_action(App&, std::string_view) {
    co_return not_in_this_build("system");
}

boost::asio::awaitable<ActionResult> route_sound_action(App&, std::string_view) {
    co_return not_in_this_build("sound");
}

}  // namespace vl
