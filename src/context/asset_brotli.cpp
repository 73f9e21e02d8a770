#include "context/asset_brotli.hpp"

#include <brotli/decode.h>

#include "util/shared_library.hpp"

namespace vl {
namespace {

// The decoder, from the library opened at the first asset served
// uncompressed: a start serves none, so it does not map libbrotlidec and
// libbrotlicommon.
struct BrotliDecoderLibrary {
    decltype(&::BrotliDecoderDecompress) decompress;
};

// The soname of the ABI that <brotli/decode.h> describes (stable since 1.0).
constexpr const char* kBrotliDecoderSoname = "libbrotlidec.so.1";

std::expected<const BrotliDecoderLibrary*, std::string> brotli_decoder() {
    static const auto library = open_library_table<BrotliDecoderLibrary>(
        kBrotliDecoderSoname,
        [](SharedLibrary& lib, BrotliDecoderLibrary& t) { return lib.bind(t.decompress, "BrotliDecoderDecompress"); });
    return kept_table(library);
}

}  // namespace

std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> compressed,
                                                          std::size_t plain_size) {
    auto decoder = brotli_decoder();
    if (!decoder) return std::unexpected(decoder.error());
    std::string out(plain_size, '\0');
    std::size_t decoded = plain_size;
    auto result = (*decoder)->decompress(compressed.size(), compressed.data(), &decoded,
                                         reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != plain_size) {
        return std::unexpected(std::string("asset damaged"));
    }
    return out;
}

}  // namespace vl
