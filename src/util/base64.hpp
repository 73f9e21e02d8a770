// Standard Base64 (RFC 4648 alphabet, "=" padding), strict on decode:
// padding is required, and the unused bits of the last symbol must be zero.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);
std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

}  // namespace vl
