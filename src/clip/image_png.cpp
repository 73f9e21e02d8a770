#include <algorithm>
#include <cstring>

#include "clip/clip_limits.hpp"
#include "clip/image_codec.hpp"
#include "clip/image_libraries.hpp"

namespace vl {

std::expected<void, std::string> check_dimensions(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return std::unexpected(std::string("image has no pixels"));
    if (width > kClipImagePixelLimit / height) {
        return std::unexpected("image of " + std::to_string(width) + "x" + std::to_string(height) +
                               " pixels exceeds the memory limit of " + std::to_string(kClipImagePixelLimit) +
                               " pixels");
    }
    return {};
}

ClipImage allocate_image(std::uint32_t width, std::uint32_t height) {
    ClipImage image;
    image.width = width;
    image.height = height;
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    image.pixels.reserve(kDibV5HeaderSize + size);
    image.pixels.resize(size);
    return image;
}

namespace {

std::uint32_t read_be32(std::string_view bytes, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The image data that actually came: the IDAT chunks' bytes present in the
// input, whatever lengths their headers declare.
std::uint64_t idat_bytes_present(std::string_view bytes) {
    std::uint64_t present = 0;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint64_t length = read_be32(bytes, at);
        std::string_view type = bytes.substr(at + 4, 4);
        if (type == "IDAT") present += std::min<std::uint64_t>(length, bytes.size() - (at + 8));
        if (type == "IEND") break;
        at += 12 + length;
    }
    return present;
}

// Deflate cannot expand its input more than about 1032 times, so a PNG whose
// compressed data is far smaller than its pixels could ever need is refused
// before the pixel buffer is allocated: a few dozen bytes must not cost
// hundreds of megabytes. `bytes` holds a header libpng has already read.
std::expected<void, std::string> check_png_data_size(std::string_view bytes, std::uint64_t width,
                                                     std::uint64_t height) {
    constexpr std::size_t kIhdrDepth = 24, kIhdrColorType = 25;
    const unsigned depth = static_cast<unsigned char>(bytes[kIhdrDepth]);
    const unsigned color_type = static_cast<unsigned char>(bytes[kIhdrColorType]);
    const unsigned channels = color_type == 2 ? 3 : color_type == 4 ? 2 : color_type == 6 ? 4 : 1;
    const std::uint64_t compressed = idat_bytes_present(bytes);
    const std::uint64_t row_bytes = (width * channels * depth + 7) / 8;
    if ((compressed + 1) * kDeflateMaxRatio >= row_bytes * height) return {};
    return std::unexpected("PNG: " + std::to_string(compressed) + " bytes of image data cannot hold " +
                           std::to_string(width) + "x" + std::to_string(height) + " pixels");
}

}  // namespace

ImageFormat sniff_image_format(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ImageFormat::png;
    if (bytes.starts_with("\xff\xd8\xff")) return ImageFormat::jpeg;
    if (bytes.starts_with("BM")) return ImageFormat::bmp;
    return ImageFormat::unknown;
}

ImageResult decode_image(std::string_view bytes) {
    switch (sniff_image_format(bytes)) {
        case ImageFormat::png: return decode_png(bytes);
        case ImageFormat::jpeg: return decode_jpeg(bytes);
        case ImageFormat::bmp: return decode_bmp(bytes);
        case ImageFormat::unknown: break;
    }
    return std::unexpected(std::string("The image format could not be determined or is not supported"));
}

ImageResult decode_png(std::string_view bytes) {
    auto library = png_library();
    if (!library) return std::unexpected("PNG: " + library.error());
    const PngLibrary& png = **library;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png.image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string message = image.message;
        png.image_free(&image);
        return std::unexpected("PNG: " + message);
    }
    auto fits = check_dimensions(image.width, image.height);
    if (fits) fits = check_png_data_size(bytes, image.width, image.height);
    if (!fits) {
        png.image_free(&image);
        return std::unexpected(fits.error());
    }
    image.format = PNG_FORMAT_RGBA;
    ClipImage out = allocate_image(image.width, image.height);
    if (!png.image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        std::string message = image.message;
        png.image_free(&image);
        return std::unexpected("PNG: " + message);
    }
    return out;
}

std::expected<std::string, std::string> encode_png(const ClipImage& source) {
    auto library = png_library();
    if (!library) return std::unexpected("PNG: " + library.error());
    const PngLibrary& png = **library;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = source.width;
    image.height = source.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png.image_write_to_memory(&image, nullptr, &size, 0, source.pixels.data(), 0, nullptr)) {
        return std::unexpected("PNG: " + std::string(image.message));
    }
    std::string out(size, '\0');
    if (!png.image_write_to_memory(&image, out.data(), &size, 0, source.pixels.data(), 0, nullptr)) {
        return std::unexpected("PNG: " + std::string(image.message));
    }
    out.resize(size);
    return out;
}

}  // namespace vl
