#include "platform/input.hpp"

#include <array>

#include <fmt/format.h>

#include "platform/linux/x11_input.hpp"
#include "platform/port_selection.hpp"
#include "platform/sim/sim_input.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::array<std::string_view, 37> kNamedKeyNames = {
    "Control", "Shift", "Alt", "Meta",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Space", "Return", "Tab", "Escape", "Backspace", "Delete",
    "PageUp", "PageDown", "Home", "End",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "PrintScr",
    "MediaPlayPause", "VolumeUp", "VolumeDown", "VolumeMute", "MediaNextTrack", "MediaPrevTrack",
};
static_assert(kNamedKeyNames.size() == static_cast<std::size_t>(NamedKey::MediaPrevTrack) + 1);

// A character between single quotes, with quote, backslash and control
// characters escaped so that the name stays on one readable line.
std::string quoted_character(char32_t c) {
    if (c == U'\'' || c == U'\\') return fmt::format("'\\{}'", static_cast<char>(c));
    if (c < 0x20 || c == 0x7F) return fmt::format("'\\u{{{:x}}}'", static_cast<std::uint32_t>(c));
    return "'" + encode_utf8(c) + "'";
}

std::string_view direction(bool down) { return down ? "down" : "up"; }

}  // namespace

std::string key_name(const Key& key) {
    if (const auto* named = std::get_if<NamedKey>(&key)) {
        return std::string(kNamedKeyNames[static_cast<std::size_t>(*named)]);
    }
    return "Unicode(" + quoted_character(std::get<char32_t>(key)) + ")";
}

std::string describe_event(const InputEvent& event) {
    if (const auto* key = std::get_if<KeyEvent>(&event)) {
        return fmt::format("{} {}", key_name(key->key), direction(key->down));
    }
    const auto& text = std::get<UnicodeEvent>(event);
    return fmt::format("text {} {}", quoted_character(text.code_point), direction(text.down));
}

std::string input_failed_text(std::string_view reason) {
    return fmt::format("simulating input failed: ({})", reason);
}

std::unique_ptr<InputPort> select_input_port() {
    return select_port<InputPort>(
        "input", [] { return X11Input::connect_if_available(); },
        [] { return SimInput::from_environment(); });
}

}  // namespace vl
