// The master volume of the default output device: the slider action that
// sets it ("media" with "set_volume"), and the "master_volume" broadcast that
// tells every pad the level.
#pragma once

#include <optional>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "actions/volume_text.hpp"
#include "platform/volume.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

// {"volume": level widened to a 64-bit number}, null when not finite. Pure.
Json master_volume_payload(float level);

// Sets the level (clamped to 0..1) on the default output device. Blocking.
ActionResult set_master_volume(EndpointVolumePort& port, float level);

// The default output device's level clamped to 0..1, or nothing when there
// is no device or the read fails. Blocking.
std::optional<float> read_master_volume(EndpointVolumePort& port);

// Sends "master_volume" to every pad.
boost::asio::awaitable<void> broadcast_master_volume(App& app, float level);

inline constexpr std::string_view kMissingVolumeValue = "Missing volume value";

// The "set_volume" action: parses, sets on the blocking pool, then tells the
// pads the level that was set. A value that is no number fails with
// kMissingVolumeValue, as an absent one does before the action is run.
boost::asio::awaitable<ActionResult> master_volume_action(App& app, std::string_view command_value);

}  // namespace vl
