// A received image through the decoders (PNG, JPEG, BMP by their first
// bytes): a decoded image has its pixels, and a small one encodes to PNG and
// to the clipboard's bitmap form and decodes back to the same pixels.
#include "clip/image_codec.hpp"
#include "fuzz_target.hpp"

VELMORA_FUZZ_TARGET(image) {
    auto image = vl::decode_image(bytes);
    if (!image) return;
    FUZZ_CHECK(image->pixels.size() == std::uint64_t{image->width} * image->height * 4);
    if (std::uint64_t{image->width} * image->height > 4096) return;
    if (auto png = vl::encode_png(*image)) {
        auto again = vl::decode_png(*png);
        FUZZ_CHECK(again && again->width == image->width && again->pixels == image->pixels);
    }
    auto dib = vl::decode_dib(vl::encode_dibv5(*image));
    FUZZ_CHECK(dib && dib->width == image->width && dib->pixels == image->pixels);
}
