#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/image_header.hpp"
#include "platform/media.hpp"
#include "platform/media_artwork.hpp"
#include "temp_dir.hpp"
#include "util/base64.hpp"

namespace vl {
namespace {

std::string bytes_of(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// A PNG signature and IHDR of a 2 x 3, 8-bit RGBA picture (with a CRC field).
const std::string kPngStart = "\x89PNG\r\n\x1a\n" + bytes_of({0, 0, 0, 13}) + "IHDR" +
                              bytes_of({0, 0, 0, 2, 0, 0, 0, 3, 8, 6, 0, 0, 0, 1, 2, 3, 4});
// SOI, an APP0 segment, and a baseline frame header of 5 x 4 pixels.
const std::string kJpegStart = bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0, 6}) + "JFIF" +
                               bytes_of({0xFF, 0xC0, 0, 11, 8, 0, 4, 0, 5, 1, 1, 0x11, 0});

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string padded(const std::string& start, std::size_t size) { return start + std::string(size - start.size(), 'x'); }

// Every type's whole header is checked, and the sides it gives; a file that
// only starts like an image is none.
TEST(ImageHeader, GivesTheSidesOfSoundHeadersOnly) {
    auto le32 = [](std::uint32_t v) { return bytes_of({int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}); };
    auto bmp = [&](std::uint32_t info, std::int32_t width, std::int32_t height, int depth, std::uint32_t file_size) {
        std::string head = "BM" + le32(file_size) + le32(0) + le32(14 + info) + le32(info) +
                           le32(static_cast<std::uint32_t>(width)) + le32(static_cast<std::uint32_t>(height)) +
                           bytes_of({1, 0, depth, 0});
        head += std::string(14 + info - head.size(), '\0');
        return head + std::string(16, '\x7f');  // pixels
    };
    auto gif = [](int w, int h) { return "GIF89a" + bytes_of({w, 0, h, 0, 0, 0, 0}); };
    auto png = [](std::string ihdr_patch, std::size_t at) {
        std::string head = kPngStart;
        head.replace(at, ihdr_patch.size(), ihdr_patch);
        return head;
    };
    auto riff = [](const std::string& chunk, const std::string& body) {
        std::string rest = "WEBP" + chunk + std::string(4, '\x10') + body;
        rest += std::string(30 - std::min<std::size_t>(30, rest.size()), '\0');
        std::uint32_t n = static_cast<std::uint32_t>(rest.size());
        return "RIFF" + bytes_of({int(n & 255), int(n >> 8 & 255), 0, 0}) + rest;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<ImageSize> size;
    } cases[] = {
        {"png", kPngStart, ImageSize{2, 3}},
        {"png signature alone", "\x89PNG\r\n\x1a\n" + std::string(40, 'x'), std::nullopt},
        {"png zero width", png(bytes_of({0, 0, 0, 0}), 16), std::nullopt},
        {"png bad depth", png(bytes_of({7}), 24), std::nullopt},
        {"png too wide", png(bytes_of({0, 1, 0, 0}), 16), std::nullopt},
        {"jpeg", kJpegStart, ImageSize{5, 4}},
        {"jpeg start alone", "\xff\xd8\xff\xe0" + std::string(40, 'x'), std::nullopt},
        {"jpeg scan before frame", bytes_of({0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 1, 1, 1, 1, 1, 1}), std::nullopt},
        {"jpeg cut segment", kJpegStart.substr(0, 16), std::nullopt},
        {"gif", gif(7, 9), ImageSize{7, 9}},
        {"gif zero height", gif(7, 0), std::nullopt},
        {"gif signature alone", "GIF87a", std::nullopt},
        {"webp lossy", riff("VP8 ", bytes_of({0, 0, 0, 0x9D, 1, 0x2A, 10, 0, 20, 0})), ImageSize{10, 20}},
        {"webp lossless", riff("VP8L", bytes_of({0x2F, 3, 0x40, 1, 0})), ImageSize{4, 6}},
        {"webp extended", riff("VP8X", bytes_of({0, 0, 0, 0, 1, 0, 0, 2, 0, 0})), ImageSize{2, 3}},
        {"webp without a known chunk", riff("VP9 ", std::string(10, '\0')), std::nullopt},
        {"riff wave", std::string("RIFF\x10\0\0\0WAVEfmt ", 16) + std::string(20, '\0'), std::nullopt},
        {"bmp info header", bmp(40, 4, 2, 24, 70), ImageSize{4, 2}},
        {"bmp top-down", bmp(124, 4, -2, 32, 0), ImageSize{4, 2}},
        {"bmp core header", "BM" + le32(0) + le32(0) + le32(26) + le32(12) + bytes_of({3, 0, 5, 0, 1, 0, 24, 0}) +
                               std::string(8, '\x7f'), ImageSize{3, 5}},
        {"bm and anything", "BM6" + std::string(60, 'x'), std::nullopt},
        {"bmp unknown info size", bmp(41, 4, 2, 24, 0), std::nullopt},
        {"bmp zero width", bmp(40, 0, 2, 24, 0), std::nullopt},
        {"bmp bad depth", bmp(40, 4, 2, 3, 0), std::nullopt},
        {"bmp file size beyond the bytes", bmp(40, 4, 2, 24, 1000), std::nullopt},
        {"bmp pixels beyond the bytes", "BM" + le32(0) + le32(0) + le32(500) + le32(40) + std::string(40, '\1'),
         std::nullopt},
        {"svg", "<svg xmlns=", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        auto size = image_size(bytes);
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size) EXPECT_EQ(std::pair(size->width, size->height), std::pair(c.size->width, c.size->height));
    }
}

TEST(MediaArtwork, ReadsOnlyLocalImagesWithinTheLimit) {
    TempDir dir;
    const auto& d = dir.path();
    write(d / "cover.png", padded(kPngStart, 1000));
    write(d / "cover art.jpg", padded(kJpegStart, 500));
    write(d / "limit.png", padded(kPngStart, kMaxArtworkBytes));
    write(d / "large.png", padded(kPngStart, kMaxArtworkBytes + 1));
    write(d / "notes.txt", padded("plain text", 100));
    write(d / "empty.png", "");
    std::filesystem::create_symlink(d / "cover.png", d / "link.png");
    std::filesystem::create_directory(d / "folder.png");
    const std::string base = "file://" + d.string();
    const std::string png_data = "data:image/png;base64," + base64_encode(padded(kPngStart, 64));

    struct Case {
        std::string url;
        std::size_t size;  // 0: refused
    } cases[] = {
        {base + "/cover.png", 1000},
        {"file://localhost" + d.string() + "/cover.png", 1000},
        {base + "/cover%20art.jpg", 500},
        {base + "/limit.png", kMaxArtworkBytes},
        {base + "/large.png", 0},      // too large
        {base + "/notes.txt", 0},      // not an image
        {base + "/empty.png", 0},      // nothing in it
        {base + "/link.png", 0},       // a symbolic link is not followed
        {base + "/folder.png", 0},     // not a regular file
        {base + "/missing.png", 0},    // no such file
        {"http://example.invalid/cover.png", 0},
        {"https://example.invalid/cover.png", 0},
        {"file://other-host" + d.string() + "/cover.png", 0},
        {d.string() + "/cover.png", 0},  // a bare path is no URL
        {png_data, 64},
        {"data:image/png;base64," + base64_encode(std::string("not an image")), 0},
        {"data:image/png;base64,!!!", 0},
        {"data:image/gif,GIF89a%01%00%02%00%00%00%00", 13},
        {"data:image/bmp,BM%00%00", 0},
        {"data:image/png;base64," + base64_encode(padded(kPngStart, kMaxArtworkBytes + 1)), 0},
    };
    for (const auto& c : cases) {
        auto artwork = read_artwork(c.url);
        if (c.size == 0) {
            EXPECT_FALSE(artwork) << c.url;
        } else {
            ASSERT_TRUE(artwork) << c.url << ": " << artwork.error();
            EXPECT_EQ(artwork->size(), c.size) << c.url;
        }
    }
    EXPECT_EQ(read_artwork(base + "/notes.txt").error(), "not an image");
    EXPECT_EQ(read_artwork("https://example.invalid/a.png").error(), "not a local file or a data: URL");
}

}  // namespace
}  // namespace vl
