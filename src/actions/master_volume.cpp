#include "actions/master_volume.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "actions/action_state.hpp"
#include "platform/endpoint_thread.hpp"
#include "core/app.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"

namespace vl {

Json master_volume_payload(float level) {
    Json volume = std::isfinite(level) ? Json(static_cast<double>(level)) : Json(nullptr);
    return Json{{"volume", std::move(volume)}};
}

ActionResult set_master_volume(EndpointVolumePort& port, float level) {
    bool initialised = com_init_mta();
    ActionResult result;
    if (auto endpoint = default_endpoint_volume(port)) {
        auto set = endpoint->set_master_level_scalar(clamp_volume_level(level));
        if (!set) result = std::unexpected(fmt::format("Set volume failed: {}", set.error()));
    } else {
        result = std::unexpected("No default output device");
    }
    if (initialised) com_uninit();
    return result;
}

std::optional<float> read_master_volume(EndpointVolumePort& port) {
    bool initialised = com_init_mta();
    std::optional<float> level;
    if (auto endpoint = default_endpoint_volume(port)) {
        if (auto scalar = endpoint->master_level_scalar()) level = std::clamp(*scalar, 0.0f, 1.0f);
    }
    if (initialised) com_uninit();
    return level;
}

asio::awaitable<void> broadcast_master_volume(App& app, float level) {
    co_await app.link->WS_HUB.broadcast_message("master_volume", master_volume_payload(level));
}

asio::awaitable<ActionResult> master_volume_action(App& app, std::string_view command_value) {
    auto level = volume_level_from_command(command_value);
    if (!level) co_return std::unexpected(std::string(kMissingVolumeValue));
    EndpointVolumePort& port = app.actions->volume;
    ActionResult set;
    try {
        set = co_await run_blocking(app.runtime.blocking_pool(), [&port, value = *level] {
            return set_master_volume(port, value);
        });
    } catch (const std::exception& e) {
        co_return std::unexpected(fmt::format("Volume task failed: {}", e.what()));
    }
    if (!set) co_return set;
    co_await broadcast_master_volume(app, *level);
    co_return ActionResult{};
}

}  // namespace vl
