#include "context/asset_table.hpp"

#include <algorithm>

#include "context/asset_brotli.hpp"

namespace vl {

std::expected<AssetTable, std::string> AssetTable::from_pack(std::span<const std::uint8_t> pack) {
    auto entries = read_asset_pack(pack);
    if (!entries) return std::unexpected(entries.error());
    return AssetTable(std::move(*entries));
}

const AssetEntry* AssetTable::find(std::string_view key) const {
    // The pack keeps its entries sorted by key bytes.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
    return it != entries_.end() && it->key == key ? &*it : nullptr;
}

std::expected<std::string, std::string> AssetTable::lookup(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (entry == nullptr) return std::unexpected("asset not found: " + std::string(key));
    auto plain = brotli_decompress(entry->compressed, entry->plain_size);
    if (!plain) return std::unexpected(plain.error() + ": " + std::string(key));
    return std::move(*plain);
}

std::optional<std::span<const std::uint8_t>> AssetTable::compressed(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (entry == nullptr) return std::nullopt;
    return entry->compressed;
}

}  // namespace vl
