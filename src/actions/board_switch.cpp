#include "actions/board_switch.hpp"

#include <optional>

#include "actions/action_state.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/layout_document.hpp"
#include "core/layout_file.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"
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

// Loads, changes and saves layout.json; the document that was saved, or the failure.
std::expected<std::optional<Json>, std::string> switch_in_file(App& app, const std::string& board_id) {
    auto config_dir = app.config_dir();
    auto plan = plan_board_switch(load_layout_or_default(config_dir), board_id);
    switch (plan.kind) {
        case BoardSwitchPlan::Kind::not_found: return std::unexpected(key_with_detail("natv.boardNotFound", board_id));
        case BoardSwitchPlan::Kind::already_active: return std::nullopt;
        case BoardSwitchPlan::Kind::switch_to: break;
    }
    if (auto error = app.core.layout.save_layout(config_dir, plan.layout)) return std::unexpected(*error);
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

asio::awaitable<ActionResult> switch_active_board(App& app, std::string board_id) {
    auto saved = co_await run_blocking(app.runtime.blocking_pool(), [&app, &board_id] { return switch_in_file(app, board_id); });
    if (!saved) co_return std::unexpected(saved.error());
    if (!*saved) co_return ActionResult{};
    app.shell.emit("board-changed", Json(board_id));
    if (app.actions && app.actions->refresh_tray_menu) app.actions->refresh_tray_menu();
    co_await app.link->WS_HUB.broadcast_sync_layout(std::move(**saved));
    co_return ActionResult{};
}

std::vector<std::string> list_apple_shortcuts() { return {}; }

}  // namespace vl
