// A pad's press against a fixed saved layout, and the placeholder match of a
// stored text (first line) with a pressed one (the rest).
#include "actions/button_config.hpp"
#include "actions/press_check.hpp"
#include "fuzz_target.hpp"
#include "util/json.hpp"

namespace {

// Every shape of stored button the check knows: single actions, a slider's
// placeholder, steps with delays, hold and toggle actions, a display-only
// button, in the boards form and the legacy pages and buttons.
constexpr std::string_view kLayout = R"({
  "boards": [{"id": "b1", "pages": [{"id": "p1", "buttons": [
    {"id": "copy", "actionType": "shortcut", "shortcutValue": "Ctrl+C"},
    {"id": "vol", "buttonKind": "slider", "actionType": "media", "mediaAction": "set_volume",
     "commandValue": "{value}"},
    {"id": "seq", "actionType": "command", "commandValue": "echo single",
     "steps": [{"actionType": "command", "commandValue": "echo a", "delayMs": 250},
               {"actionType": "text", "textValue": "t {value} {value}"}]},
    {"id": "hold", "actionType": "link", "linkUrl": "https://example.com/",
     "holdAction": {"actionType": "app", "appPath": "/usr/bin/true"},
     "toggle": {"actionType": "board", "boardId": "b2"}},
    {"id": "clock", "buttonKind": "clock", "actionType": "command", "commandValue": "date"}
  ]}]}],
  "pages": [{"id": "page_1", "buttons": [{"id": "copy", "actionType": "system", "mediaAction": "lock"}]}],
  "buttons": [{"id": "legacy", "actionType": "sound", "appPath": "a.wav"}]
})";

const vl::Json& layout() {
    static const vl::Json value = vl::parse_strict(kLayout).value();
    return value;
}

}  // namespace

VELMORA_FUZZ_TARGET(press_check) {
    vl::fuzz::FuzzInput input(bytes);
    std::string_view stored = input.line();
    std::string_view text = input.rest();
    bool matches = vl::matches_stored_text(stored, text);
    if (stored == text) FUZZ_CHECK(matches);
    if (stored.find("{value}") == std::string_view::npos) FUZZ_CHECK(matches == (stored == text));

    auto button = vl::parse_button_config(bytes);
    if (!button) button = vl::parse_button_config(text);
    if (!button) return;
    auto refusal = vl::check_pad_press(layout(), *button);
    if (vl::stored_buttons(layout(), button->id).empty()) FUZZ_CHECK(refusal.has_value());
}
