// Key combinations such as "Ctrl+Shift+M": the grammar (pure) and the run,
// which presses the modifiers, then the base keys, and releases them in
// reverse order.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_result.hpp"
#include "actions/input_context.hpp"
#include "platform/input.hpp"

namespace vl {

struct ShortcutPlan {
    std::vector<Key> modifiers;  // in token order
    std::vector<Key> base_keys;  // in token order, at least one
    bool operator==(const ShortcutPlan&) const = default;
};

// Splits at "+", trims and lower-cases the tokens and names their keys; the
// failure text names the shortcut or the token as the user wrote it.
std::expected<ShortcutPlan, std::string> plan_shortcut(std::string_view text);

// Parses first (no key is touched on a parse error), then presses and
// releases the keys under the input lock.
ActionResult run_shortcut(InputState& state, std::string_view text);

// Presses and releases a planned shortcut; a refused press releases what was
// pressed before it, last pressed first.
ActionResult press_shortcut(InputContext& context, const ShortcutPlan& plan);

}  // namespace vl
