// The application's RGBA icon as GDK images and image files.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/shell/shell_config.hpp"

namespace vl {

// A new pixbuf holding a copy of the pixels; nullptr for an empty or
// inconsistent image.
GdkPixbuf* pixbuf_from_rgba(const RgbaImage& image);

// Writes the image as a PNG file (replacing one that is there).
std::expected<void, std::string> save_rgba_png(const RgbaImage& image, const std::filesystem::path& file);

}  // namespace vl
