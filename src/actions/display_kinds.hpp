// Buttons that only show something ("monitor", "clock", "label", exact):
// pressing one runs nothing.
#pragma once

#include "actions/button_config.hpp"

namespace vl {

inline bool is_display_only(const ButtonConfig& button) {
    if (!button.button_kind) return false;
    const auto& kind = *button.button_kind;
    return kind == "monitor" || kind == "clock" || kind == "label";
}

}  // namespace vl
