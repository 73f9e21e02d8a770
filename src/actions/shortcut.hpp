// Key combinations such as "Ctrl+Shift+M": the run, which presses the
// modifiers, then the base keys, and releases them in reverse order.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_result.hpp"
#include "actions/input_context.hpp"
#include "actions/shortcut_grammar.hpp"
#include "platform/input.hpp"

namespace vl {

// Parses first (no key is touched on a parse error), then presses and
// releases the keys under the input lock.
ActionResult run_shortcut(InputState& state, std::string_view text);

// Presses and releases a planned shortcut; a refused press releases what was
// pressed before it, last pressed first.
ActionResult press_shortcut(InputContext& context, const ShortcutPlan& plan);

}  // namespace vl
