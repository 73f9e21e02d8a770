// The dashboard's files as the program carries them: Brotli-compressed,
// looked up by exact key ("/index.html", "/assets/…"), decompressed on every
// lookup so that no plain copy stays in memory. Built once, then immutable.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/asset_pack.hpp"

namespace vl {

class AssetTable {
public:
    // An empty table: every lookup misses.
    AssetTable() = default;

    // A table over a pack (asset_pack.hpp); the pack's bytes must outlive it.
    static std::expected<AssetTable, std::string> from_pack(std::span<const std::uint8_t> pack);

    // The file's plain bytes; "asset not found: <key>" when the table has no such key.
    std::expected<std::string, std::string> lookup(std::string_view key) const;

    // The file's bytes as stored (Brotli), or nothing when the table has no such key.
    std::optional<std::span<const std::uint8_t>> compressed(std::string_view key) const;

    // Every entry with its compressed bytes, in table order (by key bytes).
    std::span<const AssetEntry> entries() const { return entries_; }

private:
    explicit AssetTable(std::vector<AssetEntry> entries) : entries_(std::move(entries)) {}
    const AssetEntry* find(std::string_view key) const;

    std::vector<AssetEntry> entries_;
};

}  // namespace vl
