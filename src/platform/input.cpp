#include "platform/input.hpp"

#include <array>

#include <fmt/format.h>

#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::string_view kNamedKeyNames[] = {
#define VL_NAMED_KEY_NAME(name) #name,
    VL_NAMED_KEYS(VL_NAMED_KEY_NAME)
#undef VL_NAMED_KEY_NAME
};
static_assert(std::size(kNamedKeyNames) == static_cast<std::size_t>(NamedKey::MediaPrevTrack) + 1);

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

std::unique_ptr<InputPort> InputPort::unavailable() {
    class Unavailable final : public InputPort {
        std::expected<std::unique_ptr<InputSession>, std::string> open_session() override {
            return std::unexpected(std::string("input simulation is unavailable"));
        }
    };
    return std::make_unique<Unavailable>();
}

}  // namespace vl
