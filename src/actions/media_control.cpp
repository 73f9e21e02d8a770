#include "actions/media_control.hpp"

#include <chrono>
#include <algorithm>
#include <exception>
#include <optional>

#include <fmt/format.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "actions/action_state.hpp"
#include "actions/main_thread_call.hpp"
#include "actions/master_volume.hpp"
#include "actions/media_key.hpp"
#include "core/app.hpp"
#include "platform/endpoint_thread.hpp"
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

MediaButtonRoute media_button_route(std::string_view action) {
    if (action == "volume_up" || action == "volume_down") return MediaButtonRoute::volume_step;
    if (action == "mute") return MediaButtonRoute::mute_toggle;
    if (media_command_for(action)) return MediaButtonRoute::session;
    return MediaButtonRoute::key;
}

float stepped_volume(float level, float step) { return std::clamp(level + step, 0.0f, 1.0f); }

namespace {

using VolumeChange = std::expected<float, std::string>;  // the level the pads are told

VolumeChange step_master_volume(EndpointVolumePort& port, float step) {
    auto level = read_master_volume(port);
    if (!level) return std::unexpected("No default output device");
    float target = stepped_volume(*level, step);
    if (auto set = set_master_volume(port, target); !set) return std::unexpected(set.error());
    return target;
}

VolumeChange toggle_master_mute(EndpointVolumePort& port) {
    bool initialised = com_init_mta();
    VolumeChange result = std::unexpected("No default output device");
    if (auto endpoint = default_endpoint_volume(port)) {
        auto muted = endpoint->mute();
        auto level = endpoint->master_level_scalar();
        if (!muted || !level) {
            result = std::unexpected(fmt::format("Set volume failed: {}", !muted ? muted.error() : level.error()));
        } else if (auto set = endpoint->set_mute(!*muted); !set) {
            result = std::unexpected(fmt::format("Set volume failed: {}", set.error()));
        } else {
            result = std::clamp(*level, 0.0f, 1.0f);
        }
    }
    if (initialised) com_uninit();
    return result;
}

asio::awaitable<ActionResult> change_master_volume(App& app, MediaButtonRoute route, const std::string& action) {
    EndpointVolumePort& port = app.actions->volume;
    float step = action == "volume_up" ? kVolumeKeyStep : -kVolumeKeyStep;
    VolumeChange changed;
    try {
        changed = co_await run_blocking(app.runtime.blocking_pool(), [&port, route, step] {
            return route == MediaButtonRoute::mute_toggle ? toggle_master_mute(port) : step_master_volume(port, step);
        });
    } catch (const std::exception& e) {
        co_return std::unexpected(fmt::format("Volume task failed: {}", e.what()));
    }
    if (!changed) co_return std::unexpected(changed.error());
    co_await broadcast_master_volume(app, *changed);
    co_return ActionResult{};
}

}  // namespace

asio::awaitable<ActionResult> media_button_action(App& app, std::string action) {
    auto route = media_button_route(action);
    if (route == MediaButtonRoute::volume_step || route == MediaButtonRoute::mute_toggle) {
        co_return co_await change_master_volume(app, route, action);
    }
    if (route == MediaButtonRoute::key) {
        co_return co_await call_on_main_thread(app, MainThreadAction{press_media_key, action});
    }
    MediaSessionPort& port = *app.ports.media;
    InputState& input = app.actions->input;
    ActionResult result;
    try {
        result = co_await run_blocking(app.runtime.blocking_pool(),
                                       [&port, &input, &action] { return control_media_session(port, input, action); });
    } catch (const std::exception& e) {
        co_return std::unexpected(fmt::format("Media task failed: {}", e.what()));
    }
    co_return result;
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
