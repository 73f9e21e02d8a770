#include "actions/text_input.hpp"

#include <fmt/format.h>

#include "util/unicode.hpp"

namespace vl {
namespace {

void append_click(std::vector<InputEvent>& events, NamedKey key) {
    events.push_back(KeyEvent{key, true});
    events.push_back(KeyEvent{key, false});
}

void append_character(std::vector<InputEvent>& events, char32_t c) {
    events.push_back(UnicodeEvent{c, true});
    events.push_back(UnicodeEvent{c, false});
}

}  // namespace

std::expected<std::vector<InputEvent>, std::string> plan_text_events(std::string_view text) {
    std::vector<InputEvent> events;
    events.reserve(text.size() * 2);
    for (std::size_t offset = 0; offset < text.size();) {
        char32_t c = next_code_point(text, offset);
        if (c == U'\0') {
            return std::unexpected("you tried to simulate invalid input: (the text contained a null byte)");
        }
        if (c == U'\t') {
            append_click(events, NamedKey::Tab);
        } else if (c == U'\n') {
            append_click(events, NamedKey::Return);
        } else {
            append_character(events, c);
        }
    }
    return events;
}

ActionResult type_text(InputState& state, std::string_view text) {
    return with_input_context(state, [&](InputContext& context) -> ActionResult {
        if (text.empty()) return {};
        auto events = plan_text_events(text);
        auto sent = events ? context.send_batch(*events) : std::unexpected(events.error());
        if (!sent) return std::unexpected(fmt::format("Text input failed: {}", sent.error()));
        return {};
    });
}

}  // namespace vl
