#include <cstring>

#include <png.h>

#include "clip/image_codec.hpp"

namespace vl {

std::expected<void, std::string> check_dimensions(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return std::unexpected(std::string("image has no pixels"));
    if (width > kImageMemoryLimit / 4 / height) {
        return std::unexpected("image of " + std::to_string(width) + "x" + std::to_string(height) +
                               " pixels exceeds the memory limit");
    }
    return {};
}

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
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string message = image.message;
        png_image_free(&image);
        return std::unexpected("PNG: " + message);
    }
    if (auto fits = check_dimensions(image.width, image.height); !fits) {
        png_image_free(&image);
        return std::unexpected(fits.error());
    }
    image.format = PNG_FORMAT_RGBA;
    ClipImage out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return std::unexpected("PNG: " + message);
    }
    return out;
}

std::expected<std::string, std::string> encode_png(const ClipImage& source) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = source.width;
    image.height = source.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, source.pixels.data(), 0, nullptr)) {
        return std::unexpected("PNG: " + std::string(image.message));
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, source.pixels.data(), 0, nullptr)) {
        return std::unexpected("PNG: " + std::string(image.message));
    }
    out.resize(size);
    return out;
}

}  // namespace vl
