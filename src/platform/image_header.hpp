// Whether bytes are a picture that a pad can show, by the whole header of
// its type: PNG (signature and IHDR), JPEG (the segments up to the frame
// header), GIF (signature and logical screen), WebP (RIFF and its VP8, VP8L
// or VP8X header) or BMP (file header and a known info header), each with
// dimensions of 1 to kMaxImageSide pixels a side. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vl {

inline constexpr std::uint32_t kMaxImageSide = 16384;

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The picture's dimensions when its header is whole and sound; none otherwise.
std::optional<ImageSize> image_size(std::span<const std::uint8_t> bytes);

}  // namespace vl
