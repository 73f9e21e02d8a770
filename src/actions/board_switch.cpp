#include "actions/board_switch.hpp"

#include <optional>

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/layout_document.hpp"
#include "platform/shell/shell.hpp"
#include "util/error_text.hpp"

namespace vl {
namespace {

bool has_board(const Json& layout, const std::string& board_id) {
    auto boards = layout.find("boards");
    if (boards == layout.end() || !boards->is_array()) return false;
    for (const auto& board : *boards) {
        if (!board.is_object()) continue;
        auto id = board.find("id");
        if (id != board.end() && id->is_string() && id->get_ref<const std::string&>() == board_id) return true;
    }
    return false;
}

bool is_active(const Json& layout, const std::string& board_id) {
    auto active = layout.find("activeBoardId");
    return active != layout.end() && active->is_string() && active->get_ref<const std::string&>() == board_id;
}

// The change of the file: nothing when the board is active already.
std::expected<std::optional<Json>, std::string> switched_layout(const LayoutView& current, const std::string& board_id) {
    auto plan = plan_board_switch(current.usable(), board_id);
    switch (plan.kind) {
        case BoardSwitchPlan::Kind::not_found: return std::unexpected(key_with_detail("natv.boardNotFound", board_id));
        case BoardSwitchPlan::Kind::already_active: return std::nullopt;
        case BoardSwitchPlan::Kind::switch_to: break;
    }
    return std::move(plan.layout);
}

}  // namespace

BoardSwitchPlan plan_board_switch(Json layout, const std::string& board_id) {
    if (!layout.is_object() || !has_board(layout, board_id)) return {BoardSwitchPlan::Kind::not_found, {}};
    if (is_active(layout, board_id)) return {BoardSwitchPlan::Kind::already_active, {}};
    layout["activeBoardId"] = board_id;
    auto normalised = normalize_layout(std::move(layout));
    // Cannot fail for a loaded layout, which was normalised once already.
    if (!normalised) return {BoardSwitchPlan::Kind::not_found, {}};
    return {BoardSwitchPlan::Kind::switch_to, std::move(*normalised)};
}

boost::asio::awaitable<ActionResult> switch_active_board(App& app, std::string board_id) {
    auto saved = co_await app.core.layout_saves.update(
        app, [&board_id](const LayoutView& current) { return switched_layout(current, board_id); },
        LayoutSaveEffects{.rebuild_tray = true},
        [&app, &board_id](const LayoutCommit&) { app.shell.emit("board-changed", Json(board_id)); });
    if (!saved) co_return std::unexpected(saved.error());
    co_return ActionResult{};
}

std::vector<std::string> list_apple_shortcuts() { return {}; }

}  // namespace vl
