// The grammar of key combinations such as "Ctrl+Shift+M". Pure.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace vl
