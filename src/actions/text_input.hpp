// Typing a text as key events, independent of the keyboard layout.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_result.hpp"
#include "actions/input_context.hpp"
#include "platform/input.hpp"

namespace vl {

// The events of the whole text: a tab is a click of Tab, a line feed a click
// of Return, every other character (carriage return included) a character
// event, down and up. A NUL character makes the whole text invalid.
std::expected<std::vector<InputEvent>, std::string> plan_text_events(std::string_view text);

// Sends the text in one batch under the input lock; an empty text sends nothing.
ActionResult type_text(InputState& state, std::string_view text);

}  // namespace vl
