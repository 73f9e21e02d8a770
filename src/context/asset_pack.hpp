// The packed form of the embedded web assets: the one blob that the build
// writes from a folder and links into the program, and that the program reads
// back as its asset table. Pure.
//
//   "VLAP" | u32 entry count | entries
//   entry: u32 key size | u32 compressed size | u32 plain size | key | compressed bytes
//
// Integers are little-endian. Entries are sorted by key bytes, keys are unique
// and start with "/"; the bytes are Brotli streams.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

inline constexpr std::string_view kAssetPackMagic = "VLAP";

// One file of the folder, plain.
struct AssetSource {
    std::string key;
    std::string bytes;
};

// One entry of a pack; views into the pack's bytes.
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
    std::uint32_t plain_size = 0;
};

// Compresses every file and lays the entries out in key order; fails on a
// duplicate key, a key without its leading "/", or a file of 4 GiB or more.
// Built into the asset writer (the packer's and the tests'), not the
// program, which only reads packs and so does not link the Brotli encoder.
std::expected<std::string, std::string> build_asset_pack(std::vector<AssetSource> sources);

// Checks the whole layout (sizes inside the blob, order, nothing left over)
// without decompressing anything.
std::expected<std::vector<AssetEntry>, std::string> read_asset_pack(std::span<const std::uint8_t> pack);

}  // namespace vl
