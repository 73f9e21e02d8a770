#include "actions/shortcut_grammar.hpp"

#include <optional>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "util/unicode.hpp"

namespace vl {
namespace {

struct KeyWord {
    std::string_view word;
    NamedKey key;
};

constexpr KeyWord kModifierWords[] = {
    {"ctrl", NamedKey::Control}, {"control", NamedKey::Control}, {"shift", NamedKey::Shift},
    {"alt", NamedKey::Alt},      {"option", NamedKey::Alt},      {"meta", NamedKey::Meta},
    {"win", NamedKey::Meta},     {"super", NamedKey::Meta},      {"command", NamedKey::Meta},
    {"cmd", NamedKey::Meta},
};

constexpr KeyWord kBaseKeyWords[] = {
    {"f1", NamedKey::F1},
    {"f2", NamedKey::F2},
    {"f3", NamedKey::F3},
    {"f4", NamedKey::F4},
    {"f5", NamedKey::F5},
    {"f6", NamedKey::F6},
    {"f7", NamedKey::F7},
    {"f8", NamedKey::F8},
    {"f9", NamedKey::F9},
    {"f10", NamedKey::F10},
    {"f11", NamedKey::F11},
    {"f12", NamedKey::F12},
    {"space", NamedKey::Space},
    {"enter", NamedKey::Return},
    {"return", NamedKey::Return},
    {"tab", NamedKey::Tab},
    {"escape", NamedKey::Escape},
    {"esc", NamedKey::Escape},
    {"backspace", NamedKey::Backspace},
    {"delete", NamedKey::Delete},
    {"del", NamedKey::Delete},
    {"pgup", NamedKey::PageUp},
    {"pageup", NamedKey::PageUp},
    {"pgdn", NamedKey::PageDown},
    {"pgdown", NamedKey::PageDown},
    {"pagedown", NamedKey::PageDown},
    {"home", NamedKey::Home},
    {"end", NamedKey::End},
    {"up", NamedKey::UpArrow},
    {"arrowup", NamedKey::UpArrow},
    {"down", NamedKey::DownArrow},
    {"arrowdown", NamedKey::DownArrow},
    {"left", NamedKey::LeftArrow},
    {"arrowleft", NamedKey::LeftArrow},
    {"right", NamedKey::RightArrow},
    {"arrowright", NamedKey::RightArrow},
    {"printscreen", NamedKey::PrintScr},
    {"prtsc", NamedKey::PrintScr},
    {"print", NamedKey::PrintScr},
};

std::optional<NamedKey> find_word(std::span<const KeyWord> words, std::string_view word) {
    for (const auto& entry : words) {
        if (entry.word == word) return entry.key;
    }
    return std::nullopt;
}

// The only code point of `text`, when it holds exactly one.
std::optional<char32_t> single_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t offset = 0;
    char32_t c = next_code_point(text, offset);
    if (offset != text.size()) return std::nullopt;
    return c;
}

std::optional<Key> base_key_for(std::string_view lowered) {
    if (auto named = find_word(kBaseKeyWords, lowered)) return Key{*named};
    if (auto c = single_code_point(lowered)) return Key{*c};
    return std::nullopt;
}

std::vector<std::string_view> split_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    while (true) {
        auto plus = text.find('+');
        auto token = trim(text.substr(0, plus));
        if (!token.empty()) tokens.push_back(token);
        if (plus == std::string_view::npos) return tokens;
        text.remove_prefix(plus + 1);
    }
}

}  // namespace

std::expected<ShortcutPlan, std::string> plan_shortcut(std::string_view text) {
    auto tokens = split_tokens(text);
    if (tokens.empty()) return std::unexpected(fmt::format("Empty shortcut: '{}'", text));
    ShortcutPlan plan;
    for (auto token : tokens) {
        std::string lowered = to_lower(token);
        if (auto modifier = find_word(kModifierWords, lowered)) {
            plan.modifiers.push_back(*modifier);
        } else if (auto base = base_key_for(lowered)) {
            plan.base_keys.push_back(*base);
        } else {
            return std::unexpected(fmt::format("Unrecognized key token: '{}'", token));
        }
    }
    if (plan.base_keys.empty()) {
        return std::unexpected(fmt::format("Shortcut '{}' has only modifiers and no base key", text));
    }
    return plan;
}

}  // namespace vl
