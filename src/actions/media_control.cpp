#include "actions/media_control.hpp"

#include <chrono>
#include <exception>
#include <optional>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "actions/action_state.hpp"
#include "actions/media_key.hpp"
#include "core/app.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "util/log.hpp"

namespace vl {

constexpr std::chrono::milliseconds kSettleBeforeRefresh{400};

ActionResult control_media_session(MediaSessionPort& port, InputState& input, std::string_view action) {
    auto command = media_command_for(action);
    if (command && port.control_current_session(*command)) return {};
    return press_media_key(input, action);
}

asio::awaitable<void> media_control_task(App& app, std::string action) {
    MediaSessionPort& port = *app.ports.media;
    InputState& input = app.actions->input;
    std::optional<ActionResult> result;
    try {
        result = co_await run_blocking(app.runtime.blocking_pool(),
                                       [&port, &input, &action] { return control_media_session(port, input, action); });
    } catch (const std::exception&) {
        // A lost blocking task logs nothing.
    }
    if (result && *result) {
        log_line("debug", "media", "control " + action);
    } else if (result) {
        log_line("warn", "media", "control " + action + " failed: " + result->error());
    }
    asio::steady_timer pause(co_await asio::this_coro::executor, kSettleBeforeRefresh);
    co_await pause.async_wait(asio::use_awaitable);
    app.actions->now_playing.wake.wake();
}

}  // namespace vl
