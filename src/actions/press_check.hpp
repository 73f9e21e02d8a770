// A pad's press runs only what the user configured: the pressed button must
// be a button of the saved layout, and every action the press would run must
// match an action stored in that button (the button itself, its steps, a
// hold action, a toggle's other action ...), with the same action type and
// the same text in every field the dispatcher reads for it. A stored text
// holding "{value}" matches with a decimal number in its place (a slider's
// value). The dashboard's own test press is trusted and not checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/button_config.hpp"
#include "util/json.hpp"

namespace vl {

inline constexpr std::string_view kPressRefused = "This button does not match the saved layout, so it was not run";

// The reason for refusing the press, or nothing when it may run. Pure.
std::optional<std::string> check_pad_press(const Json& layout, const ButtonConfig& button);

// Every stored button with this id: on the boards' pages, and in a layout
// without boards on its own pages and buttons. Pure.
std::vector<const Json*> stored_buttons(const Json& layout, std::string_view id);

// Whether `text` is `stored` with each "{value}" replaced by a decimal number
// ("-5", "42", "33.3"). Pure.
bool matches_stored_text(std::string_view stored, std::string_view text);

}  // namespace vl
