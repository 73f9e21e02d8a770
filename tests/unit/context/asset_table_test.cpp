#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "context/asset_content_type.hpp"
#include "context/asset_embedded.hpp"
#include "context/asset_table.hpp"
#include "util/file_io.hpp"

// The pack of tests/fixtures/assets, linked into this binary by the build.
extern "C" const std::uint8_t velmora_fixture_assets[];
extern "C" const std::uint64_t velmora_fixture_assets_size;

namespace vl {
namespace {

namespace fs = std::filesystem;

AssetTable fixture_table() {
    auto table = AssetTable::from_pack({velmora_fixture_assets, velmora_fixture_assets_size});
    EXPECT_TRUE(table) << table.error();
    return table ? std::move(*table) : AssetTable();
}

// Key -> bytes of every file of the fixture folder, read independently of the packer.
std::map<std::string, std::string> fixture_files() {
    fs::path root = fs::path(VELMORA_FIXTURES) / "assets";
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        auto bytes = read_file(entry.path());
        EXPECT_TRUE(bytes) << entry.path();
        files["/" + entry.path().lexically_relative(root).generic_string()] = bytes.value_or("");
    }
    return files;
}

TEST(AssetTable, EveryFixtureFileRoundTripsByteForByte) {
    AssetTable table = fixture_table();
    auto files = fixture_files();
    ASSERT_GE(files.size(), 8u);
    ASSERT_EQ(table.entries().size(), files.size());
    for (const auto& [key, bytes] : files) {
        auto plain = table.lookup(key);
        ASSERT_TRUE(plain) << plain.error();
        EXPECT_EQ(*plain, bytes) << key;
    }
}

TEST(AssetTable, EntriesAreCompressedAndInKeyOrder) {
    AssetTable table = fixture_table();
    auto files = fixture_files();
    std::vector<std::string> keys;
    for (const auto& entry : table.entries()) {
        keys.emplace_back(entry.key);
        EXPECT_EQ(entry.plain_size, files[keys.back()].size()) << entry.key;
        EXPECT_FALSE(entry.compressed.empty()) << entry.key;
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // The repetitive fixture shrinks: the bytes really are compressed.
    auto all_bytes = std::find(keys.begin(), keys.end(), "/data/all-bytes.bin") - keys.begin();
    EXPECT_LT(table.entries()[all_bytes].compressed.size(), 1024u / 2);
}

TEST(AssetTable, LookupsMatchWholeKeysOnly) {
    AssetTable table = fixture_table();
    for (std::string_view key : {"index.html", "/", "", "/INDEX.HTML", "/index.htm", "/index.html ", "/index.html/",
                                 "/assets", "/assets/", "//index.html", "/assets/app-Fx1.js?v=1", "/missing.png"}) {
        auto found = table.lookup(key);
        ASSERT_FALSE(found) << key;
        EXPECT_EQ(found.error(), "asset not found: " + std::string(key));
    }
    EXPECT_TRUE(table.lookup("/odd names/a file \xc3\xa9.json"));
    EXPECT_EQ(table.lookup("/data/empty.txt").value_or("x"), "");
}

TEST(AssetTable, EmptyTableFindsNothing) {
    AssetTable table;
    EXPECT_TRUE(table.entries().empty());
    EXPECT_EQ(table.lookup("/index.html").error(), "asset not found: /index.html");
}

TEST(AssetTable, ProgramTableIsReadable) {
    // Whatever the dashboard build held (possibly nothing), its pack reads back.
    auto table = embedded_asset_table();
    ASSERT_TRUE(table) << table.error();
    for (const auto& entry : table->entries()) EXPECT_TRUE(entry.key.starts_with('/'));
}

TEST(AssetContentType, ByExtension) {
    struct Case {
        std::string_view key, type;
    };
    for (auto [key, type] : std::initializer_list<Case>{
             {"/index.html", "text/html"},
             {"/assets/index-VggEOy1C.js", "text/javascript"},
             {"/assets/index-DAvvepFi.css", "text/css"},
             {"/logo.png", "image/png"},
             {"/LOGO.PNG", "image/png"},
             {"/assets/face-latin-400.woff", "font/woff"},
             {"/assets/face-latin-400.woff2", "font/woff2"},
             {"/icons.svg", "image/svg+xml"},
             {"/manifest.json", "application/json"},
             {"/sound/poop.wav", "application/octet-stream"},
             {"/assets/app.js.map", "application/octet-stream"},
             {"/README", "application/octet-stream"},
             {"/v1.2/README", "application/octet-stream"},
             {"/.html", "text/html"},
             {"/html", "application/octet-stream"},
         }) {
        EXPECT_EQ(asset_content_type(key), type) << key;
    }
}

}  // namespace
}  // namespace vl
