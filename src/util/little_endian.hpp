// Unsigned integers appended to a byte buffer least significant byte first,
// as the relay's datagrams, the asset pack and BMP headers store them.
#pragma once

#include <cstdint>

namespace vl {

// `Bytes`: std::string or std::vector<std::uint8_t>.
template <class Bytes>
void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<typename Bytes::value_type>(value >> shift));
}

}  // namespace vl
