// Buttons that only show something ("monitor", "clock", "label", exact):
// pressing one runs nothing.
#pragma once

#include <string_view>

#include "actions/button_config.hpp"

namespace vl {

inline bool is_display_only_kind(std::string_view kind) {
    return kind == "monitor" || kind == "clock" || kind == "label";
}

inline bool is_display_only(const ButtonConfig& button) {
    return button.button_kind && is_display_only_kind(*button.button_kind);
}

}  // namespace vl
