// The asset table of the dashboard that this program was built with (the
// built dashboard folder, packed and linked in at build time; empty when the
// dashboard was not built).
#pragma once

#include <expected>
#include <string>

#include "context/asset_table.hpp"

namespace vl {

// Fails only if the linked pack is damaged, which a sound build never yields.
std::expected<AssetTable, std::string> embedded_asset_table();

}  // namespace vl
