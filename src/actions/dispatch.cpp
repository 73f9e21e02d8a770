#include "actions/dispatch.hpp"

#include <string>

#include "actions/board_switch.hpp"
#include "actions/main_thread_call.hpp"
#include "actions/master_volume.hpp"
#include "actions/media_control.hpp"
#include "actions/operation_routes.hpp"

namespace vl {
namespace {

boost::asio::awaitable<ActionResult> on_main_thread(App& app, MainThreadAction::Kind kind, std::string_view value) {
    co_return co_await call_on_main_thread(app, MainThreadAction{kind, std::string(value)});
}

}  // namespace

boost::asio::awaitable<ActionResult> dispatch_action(App& app, ActionRequest request) {
    auto plan = plan_action(request);
    if (!plan) co_return std::unexpected(plan.error());
    std::string_view value = plan->value.value_or(std::string_view{});
    switch (plan->operation) {
        case ActionOperation::shortcut: co_return co_await on_main_thread(app, MainThreadAction::Kind::shortcut, value);
        case ActionOperation::media_key: co_return co_await media_button_action(app, std::string(value));
        case ActionOperation::text: co_return co_await on_main_thread(app, MainThreadAction::Kind::text, value);
        case ActionOperation::master_volume: co_return co_await master_volume_action(app, plan->value);
        case ActionOperation::app: co_return co_await route_app_action(app, value);
        case ActionOperation::command: co_return co_await route_command_action(app, value);
        case ActionOperation::link: co_return co_await route_link_action(app, value);
        case ActionOperation::system: co_return co_await route_system_action(app, value);
        case ActionOperation::sound: co_return co_await route_sound_action(app, value);
        case ActionOperation::board: co_return co_await switch_active_board(app, std::string(value));
        case ActionOperation::mac_only:
        case ActionOperation::nothing: co_return ActionResult{};
    }
    co_return ActionResult{};
}

}  // namespace vl
