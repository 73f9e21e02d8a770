#include "platform/image_header.hpp"

#include <cstring>
#include <string_view>

namespace vl {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool has(Bytes b, std::size_t at, std::string_view text) {
    return b.size() >= at + text.size() && std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}
std::uint32_t be16(Bytes b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
std::uint32_t be32(Bytes b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
std::uint32_t le16(Bytes b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t le24(Bytes b, std::size_t at) { return le16(b, at) | (b[at + 2] << 16); }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

std::optional<ImageSize> sized(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return std::nullopt;
    return ImageSize{width, height};
}

std::optional<ImageSize> png_size(Bytes b) {
    // Signature, then IHDR: length 13, width, height, depth, colour type, compression, filter, interlace, CRC.
    if (b.size() < 33 || be32(b, 8) != 13 || !has(b, 12, "IHDR")) return std::nullopt;
    std::uint8_t depth = b[24], colour = b[25];
    bool depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    bool colour_ok = colour == 0 || colour == 2 || colour == 3 || colour == 4 || colour == 6;
    if (!depth_ok || !colour_ok || b[26] != 0 || b[27] != 0 || b[28] > 1) return std::nullopt;
    return sized(be32(b, 16), be32(b, 20));
}

bool is_jpeg_frame_marker(std::uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

std::optional<ImageSize> jpeg_size(Bytes b) {
    std::size_t at = 2;  // after SOI
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image end or scan before any frame header
        std::uint32_t length = be16(b, at + 2);
        if (length < 2 || at + 2 + length > b.size()) return std::nullopt;
        if (is_jpeg_frame_marker(marker)) {
            if (length < 8) return std::nullopt;
            return sized(be16(b, at + 7), be16(b, at + 5));
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageSize> gif_size(Bytes b) {
    if (b.size() < 13) return std::nullopt;
    return sized(le16(b, 6), le16(b, 8));
}

std::optional<ImageSize> webp_size(Bytes b) {
    if (b.size() < 30 || le32(b, 4) < 22 || le32(b, 4) > b.size() - 8) return std::nullopt;
    if (has(b, 12, "VP8 ")) {
        // Frame tag, then the start code 9D 01 2A and 14-bit dimensions.
        if (b[23] != 0x9D || b[24] != 0x01 || b[25] != 0x2A) return std::nullopt;
        return sized(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    }
    if (has(b, 12, "VP8L")) {
        if (b[20] != 0x2F) return std::nullopt;
        std::uint32_t bits = le32(b, 21);
        return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (has(b, 12, "VP8X")) return sized(le24(b, 24) + 1, le24(b, 27) + 1);
    return std::nullopt;
}

std::optional<ImageSize> bmp_size(Bytes b) {
    if (b.size() < 26) return std::nullopt;
    std::uint32_t file_size = le32(b, 2), pixels_at = le32(b, 10), info_size = le32(b, 14);
    if (file_size != 0 && (file_size > b.size() || file_size <= pixels_at)) return std::nullopt;
    if (info_size == 12) {  // the old core header: 16-bit sides
        if (le16(b, 22) != 1 || pixels_at < 26 || pixels_at >= b.size()) return std::nullopt;
        return sized(le16(b, 18), le16(b, 20));
    }
    bool known = info_size == 40 || info_size == 52 || info_size == 56 || info_size == 64 || info_size == 108 ||
                 info_size == 124;
    if (!known || b.size() < 14 + info_size || pixels_at < 14 + info_size || pixels_at >= b.size()) {
        return std::nullopt;
    }
    auto width = static_cast<std::int32_t>(le32(b, 18));
    auto height = static_cast<std::int32_t>(le32(b, 22));
    std::uint32_t planes = le16(b, 26), depth = le16(b, 28);
    bool depth_ok = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    if (planes != 1 || !depth_ok || width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height < 0 ? -height : height));
}

}  // namespace

std::optional<ImageSize> image_size(std::span<const std::uint8_t> bytes) {
    if (has(bytes, 0, "\x89PNG\r\n\x1a\n")) return png_size(bytes);
    if (has(bytes, 0, "\xff\xd8\xff")) return jpeg_size(bytes);
    if (has(bytes, 0, "GIF87a") || has(bytes, 0, "GIF89a")) return gif_size(bytes);
    if (has(bytes, 0, "RIFF") && has(bytes, 8, "WEBP")) return webp_size(bytes);
    if (has(bytes, 0, "BM")) return bmp_size(bytes);
    return std::nullopt;
}

}  // namespace vl
