#include "context/asset_pack.hpp"

#include <optional>

namespace vl {
namespace {

constexpr std::size_t kEntryHeaderSize = 12;

// Reads the pack front to back; every read is checked against what is left.
class PackReader {
public:
    explicit PackReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    std::optional<std::uint32_t> u32() {
        auto bytes = take(4);
        if (!bytes) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | (*bytes)[i];
        return value;
    }

    std::optional<std::span<const std::uint8_t>> take(std::size_t size) {
        if (size > rest_.size()) return std::nullopt;
        auto head = rest_.first(size);
        rest_ = rest_.subspan(size);
        return head;
    }

    std::size_t left() const { return rest_.size(); }

private:
    std::span<const std::uint8_t> rest_;
};

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::expected<AssetEntry, std::string> read_entry(PackReader& reader) {
    auto key_size = reader.u32();
    auto compressed_size = reader.u32();
    auto plain_size = reader.u32();
    if (!key_size || !compressed_size || !plain_size) return std::unexpected(std::string("truncated asset entry header"));
    auto key = reader.take(*key_size);
    auto compressed = key ? reader.take(*compressed_size) : std::nullopt;
    if (!compressed) return std::unexpected(std::string("truncated asset entry"));
    return AssetEntry{as_text(*key), *compressed, *plain_size};
}

}  // namespace

std::expected<std::vector<AssetEntry>, std::string> read_asset_pack(std::span<const std::uint8_t> pack) {
    PackReader reader(pack);
    auto magic = reader.take(kAssetPackMagic.size());
    if (!magic || as_text(*magic) != kAssetPackMagic) return std::unexpected(std::string("not an asset pack"));
    auto count = reader.u32();
    // Each entry needs at least its header and a one-byte key.
    if (!count || *count > reader.left() / (kEntryHeaderSize + 1)) {
        return std::unexpected(std::string("bad asset count"));
    }
    std::vector<AssetEntry> entries;
    entries.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto entry = read_entry(reader);
        if (!entry) return std::unexpected(entry.error());
        if (!entry->key.starts_with('/')) return std::unexpected("asset key without a leading \"/\": " + std::string(entry->key));
        if (!entries.empty() && !(entries.back().key < entry->key)) {
            return std::unexpected("asset keys out of order at " + std::string(entry->key));
        }
        entries.push_back(*entry);
    }
    if (reader.left() != 0) return std::unexpected(std::string("trailing bytes after the last asset"));
    return entries;
}

}  // namespace vl
