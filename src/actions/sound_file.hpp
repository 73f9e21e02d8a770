// What a sound file may be: the extensions that play, and how a button's
// path text becomes the path that is played. Pure.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vl {

// In this order; lower case. Uploads follow the same list.
inline constexpr std::array<std::string_view, 7> SUPPORTED_SOUND_EXTENSIONS = {"wav", "mp3",  "m4a", "aac",
                                                                               "wma", "ogg", "flac"};

// Exact, case-sensitive: callers lower-case the extension first.
bool is_supported_sound_extension(std::string_view extension);

// The extension of the path's final component, ASCII-lower-cased: the text
// after the last "." of the file name. Empty when the name has no ".", when
// its only "." is its first character (".wav"), when the path ends in "..",
// or when the extension is not valid UTF-8.
std::string lower_path_extension(std::string_view path);

// A button's path text trimmed of white space, then of every leading and
// trailing double quote (white space inside the quotes stays).
std::string clean_sound_path(std::string_view app_path);

}  // namespace vl
