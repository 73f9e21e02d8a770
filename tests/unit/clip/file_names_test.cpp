#include <gtest/gtest.h>

#include <set>

#include "clip/file_names.hpp"

namespace vl {
namespace {

TEST(FileNames, SanitisedUploadNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"../photos/cat.jpg", "cat.jpg"},
        {"C:\\tmp\\a:b?.txt", "ab.txt"},
        {"...", "file"},
        {"", "file"},
        {"..", "file"},
        {" .env ", "env"},
        {"dir/", "file"},
        {"a\x01\x1f\x7f" "b\"*<>|.txt", "ab.txt"},
        {"\xc2\x85name\xc2\x9f.txt", "name.txt"},  // C1 control characters
        {"\xe2\x80\x83 spaced \xe2\x80\x83", "spaced"},
        {"..\\..\\evil.sh", "evil.sh"},
        {"notes", "notes"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_upload_name(input), expected) << input;
}

TEST(FileNames, LongNamesKeepTheirFirst120Characters) {
    std::string name;
    for (int i = 0; i < 200; ++i) name += "\xc3\xa9";  // é, two bytes each
    std::string kept = sanitize_upload_name(name);
    EXPECT_EQ(kept.size(), 240u);
    // Dropped characters do not count towards the 120.
    EXPECT_EQ(sanitize_upload_name(std::string(50, '*') + std::string(130, 'a')), std::string(120, 'a'));
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Names the file system would refuse (more than 255 bytes once numbered and
// made a part file) are cut by bytes on a character boundary, keeping the
// extension.
TEST(FileNames, LongNamesAreCutByBytesAndKeepTheirExtension) {
    const std::string emoji = "\xf0\x9f\x98\x80";  // four bytes
    const std::string han = "\xe6\xbc\xa2";         // three bytes
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {repeat(emoji, 116) + ".png", repeat(emoji, 60) + ".png"},     // 468 bytes: 240 + 4
        {repeat(han, 100) + ".txt", repeat(han, 80) + ".txt"},         // 304 bytes: 240 + 4
        {repeat(han, 100), repeat(han, 81)},                            // no extension: 243 bytes
        {"a" + repeat(emoji, 61) + ".png", "a" + repeat(emoji, 59) + ".png"},  // a boundary 3 bytes before the cut
        {repeat(han, 70) + "." + repeat(han, 20), repeat(han, 70) + "." + repeat(han, 11)},  // extension too long to keep
        {repeat(emoji, 60) + ".jpeg", repeat(emoji, 59) + ".jpeg"},    // 245 bytes: one character goes
        {repeat(emoji, 60) + ".png", repeat(emoji, 60) + ".png"},      // 244 bytes: kept whole
    };
    for (const auto& c : cases) {
        std::string kept = sanitize_upload_name(c.name);
        EXPECT_EQ(kept, c.expected) << c.name.size() << " bytes";
        EXPECT_LE(kept.size() + std::string(" (999).part").size(), 255u);
    }
}

TEST(FileNames, NextFreeNumber) {
    std::set<std::string> existing;
    auto taken = [&existing](const std::string& name) { return existing.contains(name); };
    EXPECT_EQ(unique_file_name("photo.png", taken), "photo.png");
    existing = {"photo.png"};
    EXPECT_EQ(unique_file_name("photo.png", taken), "photo (2).png");
    existing = {"photo.png", "photo (2).png"};
    EXPECT_EQ(unique_file_name("photo.png", taken), "photo (3).png");
    existing = {"notes"};
    EXPECT_EQ(unique_file_name("notes", taken), "notes (2)");
    existing = {"archive.tar.gz"};
    EXPECT_EQ(unique_file_name("archive.tar.gz", taken), "archive.tar (2).gz");
    existing = {"a"};
    for (int n = 2; n <= 998; ++n) existing.insert("a (" + std::to_string(n) + ")");
    EXPECT_EQ(unique_file_name("a", taken), "a (999)");
    existing.insert("a (999)");
    EXPECT_EQ(unique_file_name("a", taken), std::nullopt);
}

TEST(FileNames, PartFilesAndMimeTypes) {
    EXPECT_EQ(part_file_name("photo.png"), "photo.png.part");
    EXPECT_EQ(part_file_name("notes"), "notes.part");
    const std::pair<const char*, const char*> cases[] = {
        {"a.PNG", "image/png"}, {"a.jpg", "image/jpeg"}, {"a.JPEG", "image/jpeg"}, {"a.gif", "image/gif"},
        {"a.webp", "image/webp"}, {"a.heic", "image/heic"}, {"a.pdf", "application/pdf"}, {"a.txt", "text/plain"},
        {"a.md", "text/plain"}, {"a.log", "text/plain"}, {"a.json", "application/json"}, {"a.zip", "application/zip"},
        {"a.mp3", "audio/mpeg"}, {"a.wav", "audio/wav"}, {"a.m4a", "audio/mp4"}, {"a.mp4", "video/mp4"},
        {"a.mov", "video/quicktime"}, {"a.tar.gz", "application/octet-stream"}, {"README", "application/octet-stream"},
        {".png", "application/octet-stream"}, {"x.png.exe", "application/octet-stream"},
    };
    for (auto [name, mime] : cases) EXPECT_EQ(mime_for_name(name), mime) << name;
}

}  // namespace
}  // namespace vl
