#include "context/asset_brotli.hpp"

#include <brotli/decode.h>

namespace vl {

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed, std::size_t plain_size) {
    std::string out(plain_size, '\0');
    std::size_t decoded = plain_size;
    auto result = BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != plain_size) return std::nullopt;
    return out;
}

}  // namespace vl
