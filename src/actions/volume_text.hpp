// The slider's volume text: a decimal number in percent, read without the
// locale and without the forms that a general number reader accepts. Pure.
#pragma once

#include <optional>
#include <string_view>

namespace vl {

// A decimal number as the volume text holds it: optional sign, digits with an
// optional fraction, optional exponent ("75", "-5", "33.3", ".5", "1e2").
// Nothing else: no "inf", "nan" or hexadecimal forms. Read as a 32-bit float,
// independent of the locale; out of range gives an infinity or zero. Pure.
std::optional<float> parse_volume_number(std::string_view text);

// The level 0..1 for a slider value in percent (blanks around it allowed),
// or nothing when there is no number. Pure.
std::optional<float> volume_level_from_command(std::optional<std::string_view> command_value);

// The level clamped to 0..1.
float clamp_volume_level(float level);

}  // namespace vl
