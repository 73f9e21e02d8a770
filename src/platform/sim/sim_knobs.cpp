#include "platform/sim/sim_knobs.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace vl {
namespace {

std::string_view trim_blanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Calls `each` with every trimmed, non-empty item of `text`.
template <class Each>
void for_each_item(std::string_view text, Each&& each) {
    while (true) {
        auto end = text.find(';');
        auto item = trim_blanks(text.substr(0, end));
        if (!item.empty()) each(item);
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

template <class Number>
std::expected<Number, std::string> parse_number(std::string_view key, std::string_view value) {
    Number number{};
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{} || end != value.data() + value.size()) {
        return std::unexpected(fmt::format("knob {}: '{}' is not a valid number", key, value));
    }
    return number;
}

}  // namespace

std::expected<SimKnobs, std::string> SimKnobs::parse(std::string_view text) {
    SimKnobs knobs;
    std::optional<std::string> error;
    for_each_item(text, [&](std::string_view item) {
        if (error) return;
        auto equals = item.find('=');
        auto key = trim_blanks(item.substr(0, equals));
        if (equals == std::string_view::npos || key.empty()) {
            error = fmt::format("knob '{}' is not of the form key=value", item);
        } else if (!knobs.values_.emplace(key, trim_blanks(item.substr(equals + 1))).second) {
            error = fmt::format("knob {} is given twice", key);
        }
    });
    if (error) return std::unexpected(*error);
    return knobs;
}

std::optional<std::string> SimKnobs::reject_unknown(std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : values_) {
        if (std::find(known.begin(), known.end(), key) == known.end()) return fmt::format("unknown knob {}", key);
    }
    return std::nullopt;
}

std::optional<std::string_view> SimKnobs::text(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::expected<std::uint64_t, std::string> SimKnobs::unsigned_or(std::string_view key, std::uint64_t fallback) const {
    auto value = text(key);
    if (!value) return fallback;
    return parse_number<std::uint64_t>(key, *value);
}

std::expected<double, std::string> SimKnobs::number_or(std::string_view key, double fallback) const {
    auto value = text(key);
    if (!value) return fallback;
    return parse_number<double>(key, *value);
}

std::expected<bool, std::string> SimKnobs::flag_or(std::string_view key, bool fallback) const {
    auto value = text(key);
    if (!value) return fallback;
    if (*value == "1" || *value == "true") return true;
    if (*value == "0" || *value == "false") return false;
    return std::unexpected(fmt::format("knob {}: '{}' is not 0 or 1", key, *value));
}

}  // namespace vl
