#include "context/asset_brotli.hpp"

#include <brotli/encode.h>

namespace vl {
namespace {

// Quality 9 keeps a re-pack of the ~12 MB main script to a few seconds; 11
// saves about a tenth of the size for ten times the build time.
constexpr int kQuality = 9;
// The largest standard window (16 MiB), so the main script is one window.
constexpr int kWindowBits = BROTLI_MAX_WINDOW_BITS;

const std::uint8_t* as_bytes(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

}  // namespace

std::string brotli_compress(std::string_view plain) {
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    std::string out(size, '\0');
    // Compressing into a buffer of the maximal size cannot fail.
    BrotliEncoderCompress(kQuality, kWindowBits, BROTLI_MODE_GENERIC, plain.size(), as_bytes(plain), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

}  // namespace vl
