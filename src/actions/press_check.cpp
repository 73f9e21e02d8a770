#include "actions/press_check.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "actions/action_plan.hpp"
#include "actions/display_kinds.hpp"

namespace vl {
namespace {

constexpr std::string_view kPlaceholder = "{value}";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The stored text as a pattern: each byte stands for itself, and each
// placeholder for a decimal number: "-"?, digits, and optionally "." and digits.
struct PatternItem {
    bool number = false;
    char byte = 0;
};

std::vector<PatternItem> pattern_of(std::string_view stored) {
    std::vector<PatternItem> items;
    for (std::size_t at = 0; at < stored.size();) {
        if (stored.substr(at, kPlaceholder.size()) == kPlaceholder) {
            items.push_back({true, 0});
            at += kPlaceholder.size();
        } else {
            items.push_back({false, stored[at++]});
        }
    }
    return items;
}

// Where a number stands within its placeholder.
enum NumberPart : std::uint8_t { kNumberStart, kAfterSign, kIntegerDigits, kAfterPoint, kFractionDigits, kParts };

// The pattern run over the text as a set of positions, one byte at a time,
// so the time stays the product of the two lengths however many placeholders
// the stored text holds (trying each way to split the digits among them
// takes time exponential in their number).
class PatternMatcher {
public:
    explicit PatternMatcher(std::vector<PatternItem> items) : items_(std::move(items)) {}

    bool matches(std::string_view text) const {
        std::vector<bool> states(slots(), false);
        states[slot(0, kNumberStart)] = true;
        close(states);
        for (char c : text) {
            std::vector<bool> next(slots(), false);
            bool any = false;
            for (std::size_t item = 0; item < items_.size(); ++item) {
                for (std::uint8_t part = 0; part < kParts; ++part) {
                    if (states[slot(item, part)]) any |= step(item, static_cast<NumberPart>(part), c, next);
                }
            }
            if (!any) return false;
            close(next);
            states = std::move(next);
        }
        return states[slot(items_.size(), kNumberStart)];
    }

private:
    std::size_t slots() const { return (items_.size() + 1) * kParts; }
    static std::size_t slot(std::size_t item, std::uint8_t part) { return item * kParts + part; }

    // A number that may end here lets the next item begin.
    void close(std::vector<bool>& states) const {
        for (std::size_t item = 0; item < items_.size(); ++item) {
            if (items_[item].number &&
                (states[slot(item, kIntegerDigits)] || states[slot(item, kFractionDigits)])) {
                states[slot(item + 1, kNumberStart)] = true;
            }
        }
    }

    bool step(std::size_t item, NumberPart part, char c, std::vector<bool>& next) const {
        auto go = [&](std::size_t to_item, NumberPart to_part) {
            next[slot(to_item, to_part)] = true;
            return true;
        };
        if (!items_[item].number) return c == items_[item].byte && go(item + 1, kNumberStart);
        bool digit = is_digit(c);
        switch (part) {
            case kNumberStart:
                if (c == '-') return go(item, kAfterSign);
                return digit && go(item, kIntegerDigits);
            case kAfterSign: return digit && go(item, kIntegerDigits);
            case kIntegerDigits:
                if (c == '.') return go(item, kAfterPoint);
                return digit && go(item, kIntegerDigits);
            case kAfterPoint:
            case kFractionDigits: return digit && go(item, kFractionDigits);
            case kParts: break;
        }
        return false;
    }

    std::vector<PatternItem> items_;
};

bool field_matches(const Json& stored, const ReadField& field) {
    auto stored_text = text_member(stored, field.key);
    if (!field.value || !stored_text) return !field.value && !stored_text;
    return matches_stored_text(*stored_text, *field.value);
}

bool action_matches(const Json& stored, const ActionFields& request) {
    if (text_member(stored, "actionType") != request.action_type) return false;
    for (const auto& field : fields_read(request)) {
        if (!field_matches(stored, field)) return false;
    }
    return true;
}

// Whether an object of the subtree holds the action.
bool subtree_holds(const Json& node, const ActionFields& request) {
    if (node.is_object() && node.contains("actionType") && action_matches(node, request)) return true;
    if (!node.is_object() && !node.is_array()) return false;
    for (const auto& child : node) {
        if (subtree_holds(child, request)) return true;
    }
    return false;
}

// A single action runs from the button itself, its hold action, a toggle's
// other action ...; never one of its steps on its own, which would run it
// apart from the sequence it was stored in.
bool holds_single_action(const Json& stored, const ActionFields& request) {
    if (action_matches(stored, request)) return true;
    for (const auto& [key, child] : stored.items()) {
        if (key != "steps" && subtree_holds(child, request)) return true;
    }
    return false;
}

std::optional<std::uint64_t> stored_delay(const Json& step, bool& readable) {
    auto found = step.find("delayMs");
    if (found == step.end() || found->is_null()) return std::nullopt;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::uint64_t>();
    readable = false;
    return std::nullopt;
}

bool step_matches(const Json& stored, const ActionStep& step) {
    if (!stored.is_object() || !action_matches(stored, step)) return false;
    bool readable = true;
    auto delay = stored_delay(stored, readable);
    return readable && delay == step.delay_ms;
}

// The stored sequence, step for step: a press may neither add, repeat,
// reorder nor re-time steps.
bool steps_match(const Json& stored, const std::vector<ActionStep>& steps) {
    auto found = stored.find("steps");
    if (found == stored.end() || !found->is_array() || found->size() != steps.size()) return false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!step_matches((*found)[i], steps[i])) return false;
    }
    return true;
}

std::optional<std::string> refusal(const ButtonConfig& button, std::string_view what) {
    return fmt::format("button {} {}", dump_compact(Json(button.id)), what);
}

// Why the stored button does not allow the press, or nothing when it does.
std::optional<std::string> mismatch(const Json& stored, const ButtonConfig& button) {
    if (is_display_only(button)) return std::nullopt;  // runs nothing
    auto stored_kind = text_member(stored, "buttonKind");
    if (stored_kind && is_display_only_kind(*stored_kind)) return refusal(button, "only shows something");
    if (stored_kind != std::optional<std::string_view>(button.button_kind)) {
        return refusal(button, "is of another kind than the one pressed");
    }
    if (button.has_steps()) {
        if (!steps_match(stored, *button.steps)) {
            return refusal(button, "holds other steps than the ones pressed");
        }
        return std::nullopt;
    }
    if (!holds_single_action(stored, button)) {
        return refusal(button, fmt::format("holds no {} action like the one pressed",
                                           dump_compact(Json(button.action_type))));
    }
    return std::nullopt;
}

void collect_buttons(const Json& buttons, std::string_view id, std::vector<const Json*>& out) {
    if (!buttons.is_array()) return;
    for (const auto& button : buttons) {
        if (button.is_object() && text_member(button, "id") == id) out.push_back(&button);
    }
}

void collect_page_buttons(const Json& pages, std::string_view id, std::vector<const Json*>& out) {
    if (!pages.is_array()) return;
    for (const auto& page : pages) {
        if (page.is_object() && page.contains("buttons")) collect_buttons(page["buttons"], id, out);
    }
}

}  // namespace

std::vector<const Json*> stored_buttons(const Json& layout, std::string_view id) {
    std::vector<const Json*> found;
    if (!layout.is_object()) return found;
    if (auto boards = layout.find("boards"); boards != layout.end() && boards->is_array()) {
        for (const auto& board : *boards) {
            if (board.is_object() && board.contains("pages")) collect_page_buttons(board["pages"], id, found);
        }
    }
    if (auto pages = layout.find("pages"); pages != layout.end()) collect_page_buttons(*pages, id, found);
    if (auto buttons = layout.find("buttons"); buttons != layout.end()) collect_buttons(*buttons, id, found);
    return found;
}

bool matches_stored_text(std::string_view stored, std::string_view text) {
    if (stored == text) return true;
    return stored.find(kPlaceholder) != std::string_view::npos && PatternMatcher(pattern_of(stored)).matches(text);
}

std::optional<std::string> check_pad_press(const Json& layout, const ButtonConfig& button) {
    auto stored = stored_buttons(layout, button.id);
    if (stored.empty()) return fmt::format("no button {} in the layout", dump_compact(Json(button.id)));
    std::optional<std::string> first_reason;
    for (const Json* candidate : stored) {
        auto reason = mismatch(*candidate, button);
        if (!reason) return std::nullopt;
        if (!first_reason) first_reason = std::move(reason);
    }
    return first_reason;
}

}  // namespace vl
