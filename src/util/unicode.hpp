// Unicode text helpers on ICU. Texts are UTF-8; invalid sequences count as
// one U+FFFD each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vl {

// Full lower-case mapping, independent of the locale ("ẞ" -> "ß", "İ" -> "i̇").
std::string to_lower(std::string_view text);

// Strips leading and trailing code points with the White_Space property.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
bool is_white_space(char32_t code_point);

// General category Cc: C0 controls, DEL and C1 controls.
bool is_control(char32_t code_point);

// The bidirectional formatting marks, embeddings, overrides and isolates.
bool is_bidi_control(char32_t code_point);

// Canonical composition (NFC).
std::string nfc(std::string_view text);

std::size_t code_point_count(std::string_view text);

// The first `max_code_points` code points of the text (the whole text when shorter).
std::string_view take_code_points(std::string_view text, std::size_t max_code_points);

// Decodes one code point at `offset`, advancing it; malformed input yields U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& offset);

std::string encode_utf8(char32_t code_point);

// The bytes as UTF-8 text, each malformed sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// The length of `bytes` without a multi-byte sequence that its last bytes
// begin and do not finish (a piece of text cut on a byte count).
std::size_t complete_utf8_length(std::string_view bytes);

}  // namespace vl
