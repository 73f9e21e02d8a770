#include "context/asset_pack.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "context/asset_brotli.hpp"
#include "util/little_endian.hpp"

namespace vl {
namespace {

constexpr std::string_view kMagic = "VLAP";
constexpr std::size_t kEntryHeaderSize = 12;

bool fits_u32(std::size_t size) { return size <= std::numeric_limits<std::uint32_t>::max(); }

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

std::optional<std::string> check_sources(const std::vector<AssetSource>& sorted) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const auto& source = sorted[i];
        if (!source.key.starts_with('/')) return "asset key without a leading \"/\": " + source.key;
        if (i > 0 && sorted[i - 1].key == source.key) return "duplicate asset key: " + source.key;
        if (!fits_u32(source.key.size()) || !fits_u32(source.bytes.size())) return "asset too large: " + source.key;
    }
    if (!fits_u32(sorted.size())) return std::string("too many assets");
    return std::nullopt;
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

std::expected<std::string, std::string> build_asset_pack(std::vector<AssetSource> sources) {
    std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    if (auto problem = check_sources(sources)) return std::unexpected(std::move(*problem));
    std::string pack(kMagic);
    put_u32(pack, static_cast<std::uint32_t>(sources.size()));
    for (const auto& source : sources) {
        std::string compressed = brotli_compress(source.bytes);
        if (!fits_u32(compressed.size())) return std::unexpected("asset too large: " + source.key);
        put_u32(pack, static_cast<std::uint32_t>(source.key.size()));
        put_u32(pack, static_cast<std::uint32_t>(compressed.size()));
        put_u32(pack, static_cast<std::uint32_t>(source.bytes.size()));
        pack.append(source.key).append(compressed);
    }
    return pack;
}

std::expected<std::vector<AssetEntry>, std::string> read_asset_pack(std::span<const std::uint8_t> pack) {
    PackReader reader(pack);
    auto magic = reader.take(kMagic.size());
    if (!magic || as_text(*magic) != kMagic) return std::unexpected(std::string("not an asset pack"));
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
