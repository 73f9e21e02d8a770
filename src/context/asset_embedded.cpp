#include "context/asset_embedded.hpp"

#include <cstdint>

// Defined by the assembled pack of the dashboard folder (see CMakeLists.txt).
extern "C" const std::uint8_t velmora_dashboard_assets[];
extern "C" const std::uint64_t velmora_dashboard_assets_size;

namespace vl {

std::expected<AssetTable, std::string> embedded_asset_table() {
    return AssetTable::from_pack({velmora_dashboard_assets, velmora_dashboard_assets_size});
}

}  // namespace vl
