// The action-type table names each type's handler, and the handlers live with
// the whole program (input, processes, volume, boards). The fuzzed parsers
// read the table's fields and never run an action, so the fuzz build stands
// these in: reaching one is a fault of the target.
#include <cstdlib>

#include "actions/master_volume.hpp"
#include "actions/operation_routes.hpp"
#include "actions/shortcut.hpp"
#include "actions/text_input.hpp"

namespace vl {

boost::asio::awaitable<ActionResult> master_volume_action(App&, std::string_view) { std::abort(); }
boost::asio::awaitable<ActionResult> route_app_action(App&, std::string_view) { std::abort(); }
boost::asio::awaitable<ActionResult> route_board_action(App&, std::string_view) { std::abort(); }
boost::asio::awaitable<ActionResult> route_command_action(App&, std::string_view) { std::abort(); }
boost::asio::awaitable<ActionResult> route_link_action(App&, std::string_view) { std::abort(); }
boost::asio::awaitable<ActionResult> route_media_action(App&, std::string_view) { std::abort(); }
boost::asio::awaitable<ActionResult> route_sound_action(App&, std::string_view) { std::abort(); }
boost::asio::awaitable<ActionResult> route_system_action(App&, std::string_view) { std::abort(); }
ActionResult run_shortcut(InputState&, std::string_view) { std::abort(); }
ActionResult type_text(InputState&, std::string_view) { std::abort(); }

}  // namespace vl
