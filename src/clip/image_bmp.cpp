// BMP files and device-independent bitmaps: the header versions of the
// clipboard and of BMP files, palettes of 1, 4 and 8 bits, 16-, 24- and
// 32-bit pixels with or without colour masks; every offset is checked
// against the input before it is read.
#include <algorithm>
#include <bit>
#include <cstring>

#include "clip/image_codec.hpp"

namespace vl {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;

std::uint32_t u32_at(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}
std::uint16_t u16_at(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

std::unexpected<std::string> bitmap_error(std::string what) { return std::unexpected("BMP: " + what); }

struct Masks {
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct DibLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows top-down
    unsigned bits = 0;
    std::uint32_t compression = kBiRgb;
    std::size_t header_size = 0;
    std::size_t palette_entry = 4;  // 3 for the old core header
    std::size_t palette_count = 0;
    Masks masks;
    bool masks_given = false;
};

// One channel of a masked pixel scaled to 8 bits; 255 when the mask is empty
// and `empty_is_opaque`.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask, bool empty_is_opaque = false) {
    if (mask == 0) return empty_is_opaque ? 255 : 0;
    unsigned shift = std::countr_zero(mask);
    std::uint32_t max = mask >> shift;
    std::uint32_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

std::expected<DibLayout, std::string> read_layout(std::string_view dib) {
    if (dib.size() < 4) return bitmap_error("bitmap header is truncated");
    DibLayout layout;
    layout.header_size = u32_at(dib, 0);
    if (layout.header_size == kCoreHeaderSize) {
        if (dib.size() < kCoreHeaderSize) return bitmap_error("bitmap header is truncated");
        layout.width = u16_at(dib, 4);
        layout.height = u16_at(dib, 6);
        layout.bits = u16_at(dib, 10);
        layout.palette_entry = 3;
    } else {
        if (layout.header_size < kInfoHeaderSize || dib.size() < layout.header_size) {
            return bitmap_error("unsupported or truncated bitmap header");
        }
        layout.width = static_cast<std::int32_t>(u32_at(dib, 4));
        layout.height = static_cast<std::int32_t>(u32_at(dib, 8));
        layout.bits = u16_at(dib, 14);
        layout.compression = u32_at(dib, 16);
        layout.palette_count = u32_at(dib, 32);
        if (layout.header_size >= 52) {
            layout.masks = {u32_at(dib, 40), u32_at(dib, 44), u32_at(dib, 48), 0};
            layout.masks_given = true;
        }
        if (layout.header_size >= 56) layout.masks.alpha = u32_at(dib, 52);
    }
    if (layout.width <= 0 || layout.height == 0 || layout.height == INT32_MIN) {
        return bitmap_error("invalid bitmap dimensions");
    }
    return layout;
}

// Picks the masks: from the header, after the 40-byte header, or the usual
// ones, by compression and depth.
std::expected<void, std::string> settle_masks(std::string_view dib, DibLayout& layout, std::size_t& cursor) {
    bool bitfields = layout.compression == kBiBitfields || layout.compression == kBiAlphaBitfields;
    if (layout.bits == 32 && layout.compression == kBiRgb && layout.masks.alpha == 0xFF000000u) {
        bitfields = true;  // an alpha mask on a plain bitmap: the alpha channel is meant
        if (layout.masks.red == 0 && layout.masks.green == 0 && layout.masks.blue == 0) {
            layout.masks.red = 0x00FF0000u;
            layout.masks.green = 0x0000FF00u;
            layout.masks.blue = 0x000000FFu;
        }
        layout.compression = kBiBitfields;
    }
    if (bitfields) {
        if (layout.bits != 16 && layout.bits != 32) return bitmap_error("bit fields need 16 or 32 bits per pixel");
        if (layout.header_size == kInfoHeaderSize) {
            std::size_t count = layout.compression == kBiAlphaBitfields ? 4 : 3;
            if (dib.size() < cursor + count * 4) return bitmap_error("colour masks are truncated");
            layout.masks.red = u32_at(dib, cursor);
            layout.masks.green = u32_at(dib, cursor + 4);
            layout.masks.blue = u32_at(dib, cursor + 8);
            if (count == 4) layout.masks.alpha = u32_at(dib, cursor + 12);
            cursor += count * 4;
        }
        return {};
    }
    if (layout.compression != kBiRgb) return bitmap_error("compressed bitmaps are not supported");
    if (layout.bits == 16) {
        layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (layout.bits == 24 || layout.bits == 32) {
        layout.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    } else if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8) {
        return bitmap_error("unsupported bit depth " + std::to_string(layout.bits));
    }
    return {};
}

std::uint32_t pixel_value(const unsigned char* row, std::int64_t x, unsigned bits) {
    switch (bits) {
        case 32: return row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16) |
                        (static_cast<std::uint32_t>(row[x * 4 + 3]) << 24);
        case 24: return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
        case 16: return row[x * 2] | (row[x * 2 + 1] << 8);
        default: {
            std::int64_t bit = x * bits;
            unsigned byte = row[bit / 8];
            unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
            return (byte >> shift) & ((1u << bits) - 1);
        }
    }
}

}  // namespace

ImageResult decode_dib(std::string_view dib) {
    auto layout = read_layout(dib);
    if (!layout) return std::unexpected(layout.error());
    std::size_t cursor = layout->header_size;
    if (auto ok = settle_masks(dib, *layout, cursor); !ok) return std::unexpected(ok.error());
    std::uint64_t width = static_cast<std::uint64_t>(layout->width);
    std::uint64_t height = static_cast<std::uint64_t>(layout->height < 0 ? -layout->height : layout->height);
    if (auto fits = check_dimensions(width, height); !fits) return std::unexpected(fits.error());

    const bool paletted = layout->bits <= 8;
    std::size_t palette_count = 0;
    if (paletted) {
        std::size_t full = std::size_t{1} << layout->bits;
        palette_count = layout->palette_count == 0 || layout->palette_count > full ? full : layout->palette_count;
    }
    std::size_t palette_at = cursor;
    if (dib.size() - cursor < palette_count * layout->palette_entry) return bitmap_error("palette is truncated");
    cursor += palette_count * layout->palette_entry;

    std::uint64_t stride = (width * layout->bits + 31) / 32 * 4;
    if ((dib.size() - cursor) / stride < height) return bitmap_error("pixel data is truncated");

    ClipImage out = allocate_image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const auto* data = reinterpret_cast<const unsigned char*>(dib.data());
    const bool alpha = layout->masks.alpha != 0;
    for (std::uint64_t y = 0; y < height; ++y) {
        std::uint64_t source_row = layout->height < 0 ? y : height - 1 - y;
        const unsigned char* row = data + cursor + source_row * stride;
        std::uint8_t* target = out.data() + y * width * 4;
        for (std::uint64_t x = 0; x < width; ++x) {
            std::uint32_t value = pixel_value(row, static_cast<std::int64_t>(x), layout->bits);
            if (paletted) {
                if (value >= palette_count) return bitmap_error("palette index out of range");
                const unsigned char* entry = data + palette_at + value * layout->palette_entry;
                target[x * 4] = entry[2];
                target[x * 4 + 1] = entry[1];
                target[x * 4 + 2] = entry[0];
                target[x * 4 + 3] = 255;
            } else {
                target[x * 4] = channel(value, layout->masks.red);
                target[x * 4 + 1] = channel(value, layout->masks.green);
                target[x * 4 + 2] = channel(value, layout->masks.blue);
                target[x * 4 + 3] = alpha ? channel(value, layout->masks.alpha) : 255;
            }
        }
    }
    return out;
}

ImageResult decode_bmp(std::string_view bytes) {
    if (bytes.size() < kFileHeaderSize || !bytes.starts_with("BM")) return bitmap_error("not a BMP file");
    // The pixel offset of the file header is implied by the bitmap's own
    // header and palette, as on the clipboard.
    return decode_dib(bytes.substr(kFileHeaderSize));
}

namespace {

std::string dibv5_header(const ClipImage& image) {
    std::string out(kDibV5HeaderSize, '\0');
    auto put32 = [&out](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(0, kDibV5HeaderSize);
    put32(4, image.width);
    put32(8, image.height);
    out[12] = 1;   // planes
    out[14] = 32;  // bits per pixel
    put32(16, kBiBitfields);
    put32(20, static_cast<std::uint32_t>(image.pixels.size()));
    put32(40, 0x00FF0000u);
    put32(44, 0x0000FF00u);
    put32(48, 0x000000FFu);
    put32(52, 0xFF000000u);
    put32(56, 0x73524742u);  // LCS_sRGB
    put32(108, 4);           // LCS_GM_IMAGES
    return out;
}

// RGBA rows top-down into BGRA rows bottom-up, in place.
void to_bitmap_order(ClipImage& image) {
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
    std::uint8_t* pixels = image.data();
    for (std::uint32_t top = 0, bottom = image.height; top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(pixels + top * row_bytes, pixels + (top + 1) * row_bytes, pixels + (bottom - 1) * row_bytes);
    }
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) std::swap(pixels[at], pixels[at + 2]);
}

}  // namespace

std::string encode_dibv5(const ClipImage& image) {
    ClipImage copy = allocate_image(image.width, image.height);
    std::copy(image.pixels.begin(), image.pixels.end(), copy.pixels.begin());
    return into_dibv5(std::move(copy));
}

std::string into_dibv5(ClipImage&& image) {
    std::string header = dibv5_header(image);
    to_bitmap_order(image);
    // Within the room the decoders left, the pixels move up in place.
    image.pixels.insert(0, header);
    return std::move(image.pixels);
}

}  // namespace vl
