#include "actions/action_runner.hpp"

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "actions/dispatch.hpp"
#include "actions/display_kinds.hpp"
#include "actions/press_check.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

// Sleeps in the task: the timer holds no thread while it waits.
asio::awaitable<void> wait_step_delay(std::uint64_t delay_ms) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // Longer delays than a timer can hold wait for its longest.
    auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(asio::steady_timer::duration::max() / 2);
    auto delay = delay_ms > static_cast<std::uint64_t>(longest.count()) ? longest
                                                                         : std::chrono::milliseconds(delay_ms);
    timer.expires_after(delay);
    co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<ActionResult> run_steps(App& app, const std::vector<ActionStep>& steps) {
    for (const auto& step : steps) {
        if (step.delay_ms && *step.delay_ms > 0) co_await wait_step_delay(*step.delay_ms);
        auto result = co_await dispatch_action(app, step);
        if (!result) co_return result;
    }
    co_return ActionResult{};
}

// The press checked against the layout the owner keeps, here on the task's
// own thread, when the file is as the owner last read it (one stat): a hand
// edit is still seen at once. Only a file that must be read again is read,
// on the blocking pool; a save under way does not hold the press.
asio::awaitable<std::optional<std::string>> press_refusal(App& app, const ButtonConfig& button) {
    const ConfigDir& config_dir = app.config_dir();
    if (LayoutSnapshot kept = app.core.layout.kept_if_current(config_dir)) {
        co_return check_pad_press(kept->usable(), button);
    }
    co_return co_await run_blocking(app.runtime.blocking_pool(), [&app, &config_dir, &button] {
        return check_pad_press(app.core.layout.current(config_dir)->usable(), button);
    });
}

}  // namespace

OrderedJson action_error_payload(const std::string& button_id, const std::string& error) {
    return OrderedJson{{"buttonId", button_id}, {"kind", "error"}, {"error", error}};
}

asio::awaitable<void> report_action_failure(App& app, const ButtonConfig& button, const std::string& error) {
    log_plain_line("Action failed (" + button.action_type + "): " + error);
    OrderedJson payload = action_error_payload(button.id, error);
    app.shell.emit("action-error", payload);
    // The pads' toast is a map like every hub message: its keys in byte order.
    Json toast(payload);
    co_await app.link->WS_HUB.broadcast_toast(std::move(toast));
}

asio::awaitable<ActionResult> run_button_action(App& app, ButtonConfig button) {
    if (is_display_only(button)) co_return ActionResult{};
    // Two statements: g++ 12 miscompiles co_await in both arms of a conditional.
    ActionResult result;
    if (button.has_steps()) {
        result = co_await run_steps(app, *button.steps);
    } else {
        result = co_await dispatch_action(app, button);
    }
    if (!result) co_await report_action_failure(app, button, result.error());
    co_return result;
}

asio::awaitable<ActionResult> execute_button_action(App& app, ButtonConfig button) {
    co_return co_await run_button_action(app, std::move(button));
}

asio::awaitable<void> run_triggered_button(App& app, ButtonConfig button) {
    auto refusal = co_await press_refusal(app, button);
    if (refusal) {
        log_line("warn", "actions", "refused a press: " + *refusal);
        co_await report_action_failure(app, button, std::string(kPressRefused));
        co_return;
    }
    co_await run_button_action(app, std::move(button));
}

void on_trigger_macro(App& app, const Json& payload) {
    auto button = read_button_config(payload);
    if (!button) return;
    asio::co_spawn(app.runtime.executor(), run_triggered_button(app, std::move(*button)), asio::detached);
}

}  // namespace vl
