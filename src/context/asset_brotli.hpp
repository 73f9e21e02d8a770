// Brotli streams of the embedded web assets.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vl {

// In the asset writer only (asset_brotli_encode.cpp): the program never compresses.
std::string brotli_compress(std::string_view plain);

// The plain bytes; "asset damaged" unless the stream is whole and decodes to
// exactly `plain_size` bytes, or the loader's text when the decoder library
// cannot be opened.
std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> compressed, std::size_t plain_size);

}  // namespace vl
