#include "actions/dispatch.hpp"

#include <string>

#include "actions/main_thread_call.hpp"

namespace vl {

boost::asio::awaitable<ActionResult> dispatch_action(App& app, const ActionFields& action) {
    auto plan = plan_action(action);
    if (!plan) co_return std::unexpected(plan.error());
    std::string_view value = plan->value.value_or(std::string_view{});
    if (const auto* input = std::get_if<InputOperation>(&plan->handler)) {
        co_return co_await call_on_main_thread(app, MainThreadAction{*input, std::string(value)});
    }
    if (const auto* task = std::get_if<TaskOperation>(&plan->handler)) co_return co_await (*task)(app, value);
    co_return ActionResult{};
}

}  // namespace vl
