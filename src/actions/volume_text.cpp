#include "actions/volume_text.hpp"

#include <charconv>
#include <limits>

#include "util/unicode.hpp"

namespace vl {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at])) ++at;
    return at;
}

// Whether `text` (sign already removed) is digits with an optional fraction
// and an optional exponent, with at least one digit before the exponent.
bool is_decimal_number(std::string_view text) {
    std::size_t integer_end = skip_digits(text, 0);
    std::size_t at = integer_end;
    std::size_t fraction_digits = 0;
    if (at < text.size() && text[at] == '.') {
        std::size_t fraction_end = skip_digits(text, at + 1);
        fraction_digits = fraction_end - at - 1;
        at = fraction_end;
    }
    if (integer_end == 0 && fraction_digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        std::size_t exponent_end = skip_digits(text, at);
        if (exponent_end == at) return false;
        at = exponent_end;
    }
    return at == text.size();
}

// The magnitude of a valid decimal number, an infinity or zero when it is
// out of the float's range.
float magnitude_of(std::string_view digits) {
    const char* first = digits.data();
    const char* last = first + digits.size();
    float value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc{} && end == last) return value;
    double wide = 0;
    auto [wide_end, wide_error] = std::from_chars(first, last, wide);
    if (wide_error == std::errc{} && wide_end == last) return static_cast<float>(wide);
    bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
    return tiny ? 0.0f : std::numeric_limits<float>::infinity();
}

}  // namespace

float clamp_volume_level(float level) {
    if (level <= 0.0f) return 0.0f;
    if (level > 1.0f) return 1.0f;
    return level;
}

std::optional<float> parse_volume_number(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!is_decimal_number(text)) return std::nullopt;
    float magnitude = magnitude_of(text);
    return negative ? -magnitude : magnitude;
}

std::optional<float> volume_level_from_command(std::optional<std::string_view> command_value) {
    if (!command_value) return std::nullopt;
    auto number = parse_volume_number(trim(*command_value));
    if (!number) return std::nullopt;
    return clamp_volume_level(*number / 100.0f);
}

}  // namespace vl
