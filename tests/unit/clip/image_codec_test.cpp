#include <gtest/gtest.h>

#include <cstring>

#include "clip/image_codec.hpp"
#include "util/file_io.hpp"
#include "util/peak_memory.hpp"

namespace vl {
namespace {

std::string fixture(const char* name) {
    auto bytes = read_file(std::filesystem::path(VELMORA_FIXTURES) / "images" / name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

ClipImage checker(std::uint32_t width, std::uint32_t height) {
    ClipImage image{width, height, {}};
    for (std::uint32_t i = 0; i < width * height; ++i) {
        for (unsigned value : {i * 17, 255 - i, i * 3, 128 + i}) image.pixels += static_cast<char>(value & 0xFF);
    }
    return image;
}

std::string bytes_of(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values) out += static_cast<char>(v);
    return out;
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 40-byte-header bitmap without palette or masks.
std::string info_bitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, std::size_t pixel_bytes) {
    std::string b(40 + pixel_bytes, '\0');
    put32(b, 0, 40);
    put32(b, 4, static_cast<std::uint32_t>(width));
    put32(b, 8, static_cast<std::uint32_t>(height));
    b[12] = 1;
    b[14] = static_cast<char>(bits);
    return b;
}

TEST(ImageCodec, PngAndBitmapRoundTrips) {
    ClipImage image = checker(5, 3);
    auto png = encode_png(image);
    ASSERT_TRUE(png);
    EXPECT_EQ(sniff_image_format(*png), ImageFormat::png);
    auto decoded = decode_image(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->pixels, image.pixels);

    std::string dib = encode_dibv5(image);
    ASSERT_EQ(dib.size(), 124u + 5 * 3 * 4);
    auto from_dib = decode_dib(dib);
    ASSERT_TRUE(from_dib) << from_dib.error();
    EXPECT_EQ(from_dib->width, 5u);
    EXPECT_EQ(from_dib->pixels, image.pixels);  // bottom-up rows and BGRA turned back
}

TEST(ImageCodec, FixtureFilesDecode) {
    auto png = decode_image(fixture("pixels.png"));
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->width, 3u);
    EXPECT_EQ(png->height, 2u);
    auto jpeg = decode_image(fixture("photo.jpg"));
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_EQ(jpeg->width, 16u);
    EXPECT_EQ(jpeg->height, 8u);
    EXPECT_EQ(jpeg->pixels.size(), 16u * 8 * 4);
    EXPECT_EQ(static_cast<std::uint8_t>(jpeg->pixels[3]), 255);
}

TEST(ImageCodec, TwentyFourBitTopDownAndPalettedBitmaps) {
    // 2x2, 24 bits, top-down: rows of 6 bytes padded to 8.
    std::string top_down = info_bitmap(2, -2, 24, 16);
    const unsigned char rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    std::memcpy(top_down.data() + 40, rows, 16);
    std::string bmp = "BM" + std::string(12, '\0') + top_down;
    auto image = decode_image(bmp);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->pixels, bytes_of({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));

    // 1 bit with a two-colour palette: black, white; one row "10".
    std::string paletted = info_bitmap(2, 1, 1, 8 + 4);
    put32(paletted, 40, 0x00000000);
    put32(paletted, 44, 0x00FFFFFF);
    paletted[48] = static_cast<char>(0x80);
    auto mono = decode_dib(paletted);
    ASSERT_TRUE(mono) << mono.error();
    EXPECT_EQ(mono->pixels, bytes_of({255, 255, 255, 255, 0, 0, 0, 255}));
}

TEST(ImageCodec, PlainThirtyTwoBitWithAlphaMaskKeepsItsAlpha) {
    ClipImage image = checker(2, 2);
    std::string dib = encode_dibv5(image);
    put32(dib, 16, 0);  // BI_RGB
    put32(dib, 40, 0);
    put32(dib, 44, 0);
    put32(dib, 48, 0);  // masks cleared, alpha mask 0xFF000000 kept
    auto decoded = decode_dib(dib);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->pixels, image.pixels);
}

std::uint32_t crc32_of(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string png_chunk(std::string_view type, std::string_view data) {
    std::string typed = std::string(type) + std::string(data);
    return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc32_of(typed));
}

// A well-formed PNG of `width` x `height` RGBA pixels whose only image data
// is an empty zlib stream.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    std::string header = be32(width) + be32(height) + std::string("\x08\x06\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
           png_chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + png_chunk("IEND", "");
}

// A PNG may claim up to the memory limit in a few dozen bytes: it is refused
// before its pixels are allocated, while a real image that compresses as
// well as deflate allows still decodes.
TEST(ImageCodec, APngWithTooLittleDataForItsSizeIsRefusedBeforeAllocating) {
    std::optional<std::size_t> growth = test::peak_growth_bytes([] {
        auto decoded = decode_image(png_claiming(4000, 4000));  // 64 MB of pixels
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), "PNG: 8 bytes of image data cannot hold 4000x4000 pixels");
    });
    if (growth) {
        EXPECT_LT(*growth, 16u << 20);
    }

    ClipImage solid{2048, 2048, std::string(2048u * 2048u * 4u, 0x55)};
    auto png = encode_png(solid);
    ASSERT_TRUE(png);
    auto decoded = decode_image(*png);
    ASSERT_TRUE(decoded) << decoded.error() << " (" << png->size() << " bytes)";
    EXPECT_EQ(decoded->pixels, solid.pixels);
}

TEST(ImageCodec, HostileInputIsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        bool bare_bitmap = false;  // a clipboard bitmap, not a file
    };
    std::string huge = info_bitmap(100000, 100000, 32, 16);
    std::string truncated = info_bitmap(64, 64, 24, 100);
    std::string bad_index = info_bitmap(1, 1, 8, 4 + 4);
    put32(bad_index, 32, 1);  // one palette entry
    bad_index[44] = 7;        // index 7
    // A PNG whose header declares 65535 x 65535 pixels (CRC correct).
    const unsigned char huge_png[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0, 0xff, 0xff, 0, 0, 0xff, 0xff, 8, 6, 0, 0, 0, 0xb6, 0x05, 0xd9, 0x50};
    const Case cases[] = {
        {"gif", fixture("dot.gif")},
        {"webp", "RIFF\x10\0\0\0WEBPVP8 "},
        {"empty", ""},
        {"bmp dimensions", "BM" + std::string(12, '\0') + huge},
        {"bitmap dimensions", huge, true},
        {"truncated pixels", truncated, true},
        {"palette index", bad_index, true},
        {"truncated header", std::string("\x7c\0\0\0\x10\0", 6), true},
        {"png dimensions", std::string(reinterpret_cast<const char*>(huge_png), sizeof huge_png)},
        {"truncated png", fixture("pixels.png").substr(0, 60)},
        {"truncated jpeg", fixture("photo.jpg").substr(0, 20)},
    };
    for (const auto& c : cases) {
        auto decoded = c.bare_bitmap ? decode_dib(c.bytes) : decode_image(c.bytes);
        EXPECT_FALSE(decoded) << c.name;
    }
    EXPECT_NE(decode_dib(huge).error().find("memory limit"), std::string::npos);
}

// The bombs pads sent: each refused with the decoder's reason before a
// pixel is allocated (each would have cost 512 MiB or more).
TEST(ImageCodec, BombsAreRefusedBeforeTheirPixelsAreAllocated) {
    std::string lying_bitmap = info_bitmap(4000, 4000, 32, 64);  // 64 MB of pixels claimed, 64 bytes present
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"frame header of 11585x11585 over 647 bytes", fixture("bomb-frame.jpg"),
         "image of 11585x11585 pixels exceeds the memory limit of 16777216 pixels"},
        {"IDAT that declares 496 MiB and brings 17 bytes", fixture("bomb-idat-length.png"),
         "image of 11585x11585 pixels exceeds the memory limit of 16777216 pixels"},
        {"522 KB of deflate for 537 MB of rows", fixture("bomb-deflate.png"),
         "image of 11585x11585 pixels exceeds the memory limit of 16777216 pixels"},
        {"bitmap that claims more pixels than it holds", "BM" + std::string(12, '\0') + lying_bitmap,
         "BMP: pixel data is truncated"},
    };
    for (const auto& c : cases) {
        std::optional<std::size_t> growth = test::peak_growth_bytes([&] {
            auto decoded = decode_image(c.bytes);
            ASSERT_FALSE(decoded) << c.name;
            EXPECT_EQ(decoded.error(), c.error) << c.name;
        });
        if (growth) EXPECT_LT(*growth, 16u << 20) << c.name;
    }
}

// Within the pixel limit, the bytes that came decide: a lying IDAT length
// counts only the bytes present, and a JPEG frame needs scan data for its
// blocks.
TEST(ImageCodec, DimensionsTheBytesCannotHoldAreRefused) {
    std::string png = png_claiming(4000, 4000);
    const std::size_t idat = png.find("IDAT") - 4;
    png[idat] = '\x03';  // the chunk now declares 48 MiB; 24 bytes follow its header
    auto lying = decode_image(png);
    ASSERT_FALSE(lying);
    EXPECT_EQ(lying.error(), "PNG: 24 bytes of image data cannot hold 4000x4000 pixels");

    std::string jpeg = fixture("photo.jpg");
    const std::size_t frame = jpeg.find("\xff\xc0") + 5;
    jpeg[frame] = '\x0f';  // height 8 -> 3848: 2886 blocks from some 400 bytes of scan data
    jpeg[frame + 1] = '\x08';
    auto tall = decode_image(jpeg);
    ASSERT_FALSE(tall);
    EXPECT_NE(tall.error().find("bytes of scan data cannot hold 16x3848 pixels"), std::string::npos) << tall.error();
}

TEST(ImageCodec, TheClipboardBitmapIsMadeInTheDecodedImagesOwnBuffer) {
    auto image = decode_image(fixture("photo.jpg"));
    ASSERT_TRUE(image);
    std::string copied = encode_dibv5(*image);
    const char* pixels = image->pixels.data();
    std::string in_place = into_dibv5(std::move(*image));
    EXPECT_EQ(in_place, copied);
    EXPECT_EQ(in_place.data(), pixels);  // no second buffer for the bitmap
}

}  // namespace
}  // namespace vl
