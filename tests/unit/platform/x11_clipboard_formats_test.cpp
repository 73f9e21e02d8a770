#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/x11_clipboard_formats.hpp"

namespace vl {
namespace {

// A bitmap as the clipboard carries it: its own header (whose first four
// bytes give the header's size, least significant first) and the pixels.
std::string bitmap_with_header(std::uint8_t header_size, std::size_t pixel_bytes) {
    std::string bitmap(header_size + pixel_bytes, '\x7f');
    bitmap.replace(0, 4, std::string{static_cast<char>(header_size), '\0', '\0', '\0'});
    return bitmap;
}

// The 14-byte file header: "BM", the file's size, two reserved zero fields and
// where the pixels start, which for version-5 bitmaps lies past the masks
// inside the longer header.
TEST(BmpFile, TheFileHeaderGivesTheSizeAndWhereThePixelsStart) {
    struct Case {
        std::uint8_t header_size;
        std::size_t pixel_bytes;
        std::string file_header;
    } cases[] = {
        {40, 8, std::string("BM\x3e\0\0\0\0\0\0\0\x36\0\0\0", 14)},
        {124, 300, std::string("BM\xb6\x01\0\0\0\0\0\0\x8a\0\0\0", 14)},
    };
    for (const auto& c : cases) {
        std::string bitmap = bitmap_with_header(c.header_size, c.pixel_bytes);
        std::string file = bmp_file_from_bitmap(bitmap);
        EXPECT_EQ(file.substr(0, 14), c.file_header) << int(c.header_size);
        EXPECT_EQ(file.substr(14), bitmap);
        EXPECT_EQ(bitmap_from_bmp_file(file), bitmap);
    }
    EXPECT_EQ(bitmap_from_bmp_file("BM"), std::nullopt);
    EXPECT_EQ(bitmap_from_bmp_file(std::string("PK") + std::string(20, '\0')), std::nullopt);
}

}  // namespace
}  // namespace vl
