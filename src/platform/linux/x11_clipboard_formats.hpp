// The selection data of the X11 clipboard (pure): file lists as URI lists,
// the BMP file header around a bitmap, and which selection targets carry
// which clipboard format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.hpp"

namespace vl {

// Targets for each format, in the order they are asked for when reading.
const std::vector<std::string_view>& x11_targets_for(ClipFormat format);
// The format a target carries, if any.
std::optional<ClipFormat> x11_format_of_target(std::string_view target);

// "file:///a%20b\r\n..." (text/uri-list).
std::string uri_list_from_paths(const std::vector<std::string>& paths);
// "copy\nfile:///a\nfile:///b" (x-special/gnome-copied-files).
std::string gnome_copied_files_from_paths(const std::vector<std::string>& paths);
// The local paths of a URI list or a gnome-copied-files text (comments,
// the "copy"/"cut" line and URIs of other hosts or schemes are left out).
std::vector<std::string> paths_from_uri_list(std::string_view text);

// A BMP file for a bitmap, and the bitmap of a BMP file (nullopt when it is none).
std::string bmp_file_from_bitmap(std::string_view bitmap);
std::optional<std::string> bitmap_from_bmp_file(std::string_view bmp);

// ISO 8859-1 (the STRING target) as UTF-8.
std::string latin1_to_utf8(std::string_view text);

}  // namespace vl
