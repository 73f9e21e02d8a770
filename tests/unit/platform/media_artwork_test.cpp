#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media.hpp"
#include "platform/media_artwork.hpp"
#include "temp_dir.hpp"
#include "util/base64.hpp"

namespace vl {
namespace {

const std::string kPngStart = "\x89PNG\r\n\x1a\n";

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string padded(const std::string& start, std::size_t size) { return start + std::string(size - start.size(), 'x'); }

TEST(MediaArtwork, TellsImagesByTheirFirstBytes) {
    struct Case {
        std::string bytes;
        bool image;
    } cases[] = {
        {kPngStart + "rest", true}, {"\xff\xd8\xff\xe0", true}, {"GIF89a...", true},  {"GIF87a", true},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), true}, {"BM6", true},
        {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), false},
        {"\x89PNG", false},         {"<svg xmlns=", false},  {"", false},            {"GIF8", false},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(starts_as_image(bytes), c.image) << c.bytes;
    }
}

TEST(MediaArtwork, ReadsOnlyLocalImagesWithinTheLimit) {
    TempDir dir;
    const auto& d = dir.path();
    write(d / "cover.png", padded(kPngStart, 1000));
    write(d / "cover art.jpg", padded("\xff\xd8\xff", 500));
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
        {"data:image/gif,GIF89a%01%02", 8},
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
