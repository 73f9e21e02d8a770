// SHA-256 digests (libsodium's implementation, which the updater links anyway).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vl {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);

}  // namespace vl
