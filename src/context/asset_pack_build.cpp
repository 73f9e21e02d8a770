#include "context/asset_pack.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "context/asset_brotli.hpp"
#include "util/little_endian.hpp"

namespace vl {
namespace {

bool fits_u32(std::size_t size) { return size <= std::numeric_limits<std::uint32_t>::max(); }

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

}  // namespace

std::expected<std::string, std::string> build_asset_pack(std::vector<AssetSource> sources) {
    std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    if (auto problem = check_sources(sources)) return std::unexpected(std::move(*problem));
    std::string pack(kAssetPackMagic);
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

}  // namespace vl
