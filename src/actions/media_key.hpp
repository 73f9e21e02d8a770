// Media and volume keys by the action names that pads and buttons use.
#pragma once

#include <optional>
#include <string_view>

#include "actions/action_result.hpp"
#include "actions/input_context.hpp"
#include "platform/input.hpp"

namespace vl {

// "play_pause", "volume_up", "volume_down", "mute", "next", "prev" (exact).
std::optional<NamedKey> media_key_for(std::string_view action);

// Clicks the key under the input lock; an unknown action fails before the
// lock is taken.
ActionResult press_media_key(InputState& state, std::string_view action);

}  // namespace vl
