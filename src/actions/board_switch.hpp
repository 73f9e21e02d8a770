// Making another board of the layout the active one: layout.json is
// rewritten, the dashboard told ("board-changed"), the tray menu rebuilt and
// every pad sent the new layout. Serves the "board" action, the pads'
// "set_board" and the tray's board items.
#pragma once

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

// What a switch does to a loaded layout. Pure.
struct BoardSwitchPlan {
    enum class Kind { not_found, already_active, switch_to };
    Kind kind;
    Json layout;  // switch_to: the normalised document to save and send
};
BoardSwitchPlan plan_board_switch(Json layout, const std::string& board_id);

// Fails with "natv.boardNotFound|<id>" or the save's failure text; a switch
// to the active board succeeds without writing or telling anyone.
boost::asio::awaitable<ActionResult> switch_active_board(App& app, std::string board_id);

// The shortcuts of another platform's automation app: there are none here.
std::vector<std::string> list_apple_shortcuts();

}  // namespace vl
