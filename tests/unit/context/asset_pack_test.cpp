#include <gtest/gtest.h>

#include "context/asset_brotli.hpp"
#include "context/asset_pack.hpp"
#include "context/asset_table.hpp"

namespace vl {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string sample_pack() {
    auto pack = build_asset_pack({{"/b.js", "let b = 2;"}, {"/a.html", "<p>a</p>"}, {"/c/empty", ""}});
    EXPECT_TRUE(pack) << pack.error();
    return pack.value_or("");
}

TEST(AssetPack, BuildSortsAndReadsBack) {
    std::string pack = sample_pack();
    auto table = AssetTable::from_pack(bytes_of(pack));
    ASSERT_TRUE(table) << table.error();
    ASSERT_EQ(table->entries().size(), 3u);
    EXPECT_EQ(table->entries()[0].key, "/a.html");
    EXPECT_EQ(table->entries()[1].key, "/b.js");
    EXPECT_EQ(table->entries()[2].key, "/c/empty");
    EXPECT_EQ(table->lookup("/b.js").value_or(""), "let b = 2;");
    EXPECT_EQ(table->lookup("/c/empty").value_or("x"), "");
}

TEST(AssetPack, EmptyFolderGivesEmptyTable) {
    auto pack = build_asset_pack({});
    ASSERT_TRUE(pack);
    auto table = AssetTable::from_pack(bytes_of(*pack));
    ASSERT_TRUE(table) << table.error();
    EXPECT_TRUE(table->entries().empty());
}

TEST(AssetPack, BuildRefusesBadKeys) {
    EXPECT_EQ(build_asset_pack({{"/a", "1"}, {"/a", "2"}}).error(), "duplicate asset key: /a");
    EXPECT_EQ(build_asset_pack({{"a", "1"}}).error(), "asset key without a leading \"/\": a");
    EXPECT_EQ(build_asset_pack({{"", "1"}}).error(), "asset key without a leading \"/\": ");
}

// Overwrites the little-endian u32 at `offset`.
std::string with_u32(std::string pack, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) pack[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return pack;
}

TEST(AssetPack, ReadRefusesDamagedLayouts) {
    std::string good = sample_pack();
    // Layout: magic (0), count (4), first entry header at 8: key size, compressed size, plain size.
    struct Case {
        const char* name;
        std::string pack;
        std::string error;
    };
    std::string one = build_asset_pack({{"/a", "1"}}).value();
    Case cases[] = {
        {"empty", "", "not an asset pack"},
        {"other magic", "XLAP" + good.substr(4), "not an asset pack"},
        {"no count", good.substr(0, 6), "bad asset count"},
        {"count beyond the bytes", with_u32(good, 4, 1000), "bad asset count"},
        {"second header cut short", with_u32(one + std::string(11, '\0'), 4, 2), "truncated asset entry header"},
        {"key past the end", with_u32(good, 8, 0x10000), "truncated asset entry"},
        {"compressed past the end", with_u32(good, 12, 0x10000), "truncated asset entry"},
        {"cut short", good.substr(0, good.size() - 1), "truncated asset entry"},
        {"trailing byte", good + "x", "trailing bytes after the last asset"},
        {"one entry fewer", with_u32(good, 4, 2), "trailing bytes after the last asset"},
        {"key without slash", [&] { std::string p = good; p[20] = 'a'; return p; }(),
         "asset key without a leading \"/\": aa.html"},
    };
    for (const auto& c : cases) {
        auto entries = read_asset_pack(bytes_of(c.pack));
        ASSERT_FALSE(entries) << c.name;
        EXPECT_EQ(entries.error(), c.error) << c.name;
    }
}

TEST(AssetPack, ReadRefusesKeysOutOfOrder) {
    std::string a = build_asset_pack({{"/a", "1"}}).value();
    std::string b = build_asset_pack({{"/b", "2"}}).value();
    // Two one-entry packs glued as "/b" then "/a" (or "/a" twice).
    auto glue = [](const std::string& first, const std::string& second) {
        return with_u32(first + second.substr(8), 4, 2);
    };
    EXPECT_EQ(read_asset_pack(bytes_of(glue(b, a))).error(), "asset keys out of order at /a");
    EXPECT_EQ(read_asset_pack(bytes_of(glue(a, a))).error(), "asset keys out of order at /a");
    EXPECT_TRUE(read_asset_pack(bytes_of(glue(a, b))));
}

// A one-entry pack "/a" around the given stream, laid out by hand.
std::string pack_of_stream(const std::string& stream, std::uint32_t plain_size) {
    std::string pack = "VLAP" + std::string(4, '\0') + std::string(12, '\0') + "/a" + stream;
    pack = with_u32(pack, 4, 1);
    pack = with_u32(pack, 8, 2);
    pack = with_u32(pack, 12, static_cast<std::uint32_t>(stream.size()));
    return with_u32(pack, 16, plain_size);
}

TEST(AssetPack, DamagedStreamFailsTheLookupOnly) {
    std::string plain(1000, 'z');
    std::string stream = brotli_compress(plain);
    ASSERT_EQ(read_asset_pack(bytes_of(pack_of_stream(stream, 1000))).value().size(), 1u);
    struct Case {
        const char* name;
        std::string pack;
    };
    Case cases[] = {
        {"not brotli", pack_of_stream("\xff\xff\xff\xff", 1000)},
        {"stream cut short", pack_of_stream(stream.substr(0, stream.size() / 2), 1000)},
        {"plain size too large", pack_of_stream(stream, 1001)},
        {"plain size too small", pack_of_stream(stream, 999)},
    };
    for (const auto& c : cases) {
        auto table = AssetTable::from_pack(bytes_of(c.pack));
        ASSERT_TRUE(table) << c.name;
        auto found = table->lookup("/a");
        ASSERT_FALSE(found) << c.name;
        EXPECT_EQ(found.error(), "asset damaged: /a") << c.name;
    }
    EXPECT_EQ(AssetTable::from_pack(bytes_of(pack_of_stream(stream, 1000)))->lookup("/a").value_or(""), plain);
}

}  // namespace
}  // namespace vl
