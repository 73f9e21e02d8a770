// The image codec of clipboard transfers: PNG (libpng) and JPEG (libjpeg)
// decoding, BMP files and device-independent bitmaps decoded by our own
// code, PNG encoding. Inputs are bounded by the callers; every decoder reads
// the dimensions first and, before it allocates pixels, refuses an image of
// more than kClipImagePixelLimit pixels or one that the bytes received
// cannot hold. Errors are the codec's own descriptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

inline constexpr std::size_t kDibV5HeaderSize = 124;

// 8-bit RGBA, rows top to bottom. The decoders leave room for a bitmap
// header before the pixels, so that the clipboard's bitmap form is made in
// place (`into_dibv5`) rather than as a second copy.
struct ClipImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string pixels;  // width * height * 4 bytes

    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(pixels.data()); }
    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(pixels.data()); }
};

// An image of width x height whose pixels are allocated (zero) with room
// for the bitmap header.
ClipImage allocate_image(std::uint32_t width, std::uint32_t height);

using ImageResult = std::expected<ClipImage, std::string>;

enum class ImageFormat { png, jpeg, bmp, unknown };

// Told by the first bytes.
ImageFormat sniff_image_format(std::string_view bytes);

// PNG, JPEG or BMP, recognised from the first bytes; anything else is refused.
ImageResult decode_image(std::string_view bytes);

ImageResult decode_png(std::string_view bytes);
ImageResult decode_jpeg(std::string_view bytes);
// A BMP file: the 14-byte file header, then a device-independent bitmap.
ImageResult decode_bmp(std::string_view bytes);
// A device-independent bitmap: its header (12, 40, 52, 56, 108 or 124
// bytes), colour masks, palette and pixels. A 32-bit BI_RGB bitmap whose
// header declares an alpha mask of 0xFF000000 is read as BI_BITFIELDS
// (with the usual red, green and blue masks when none is given).
ImageResult decode_dib(std::string_view bytes);

// Whether width x height pixels stay within kClipImagePixelLimit; the
// codec's text when not.
std::expected<void, std::string> check_dimensions(std::uint64_t width, std::uint64_t height);

std::expected<std::string, std::string> encode_png(const ClipImage& image);

// The clipboard's bitmap form of an image: a 124-byte version-5 header
// (bottom-up rows, 32 bits, BI_BITFIELDS, sRGB) and blue, green, red, alpha pixels.
std::string encode_dibv5(const ClipImage& image);
// The same, made in the image's own buffer, which it takes.
std::string into_dibv5(ClipImage&& image);

}  // namespace vl
