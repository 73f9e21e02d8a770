#include "actions/shortcut.hpp"

#include <fmt/format.h>

namespace vl {
namespace {

// Releases the first `count` keys, last first; a refused release is left to
// the end of the context.
void release_in_reverse(InputContext& context, const std::vector<Key>& keys, std::size_t count) {
    while (count > 0) (void)context.key_up(keys[--count]);
}

}  // namespace

ActionResult press_shortcut(InputContext& context, const ShortcutPlan& plan) {
    const auto& modifiers = plan.modifiers;
    const auto& base_keys = plan.base_keys;
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (auto pressed = context.key_down(modifiers[i]); !pressed) {
            release_in_reverse(context, modifiers, i);
            return std::unexpected(
                fmt::format("Modifier press failed ({}): {}", key_name(modifiers[i]), pressed.error()));
        }
    }
    for (std::size_t j = 0; j < base_keys.size(); ++j) {
        if (auto pressed = context.key_down(base_keys[j]); !pressed) {
            release_in_reverse(context, base_keys, j);
            release_in_reverse(context, modifiers, modifiers.size());
            return std::unexpected(
                fmt::format("Base key press failed ({}): {}", key_name(base_keys[j]), pressed.error()));
        }
    }
    release_in_reverse(context, base_keys, base_keys.size());
    release_in_reverse(context, modifiers, modifiers.size());
    return {};
}

ActionResult run_shortcut(InputState& state, std::string_view text) {
    auto plan = plan_shortcut(text);
    if (!plan) return std::unexpected(plan.error());
    return with_input_context(state, [&](InputContext& context) { return press_shortcut(context, *plan); });
}

}  // namespace vl
