// A clipboard bitmap (a device-independent bitmap without a file header)
// through its decoder.
#include "clip/image_codec.hpp"
#include "fuzz_target.hpp"

VELMORA_FUZZ_TARGET(dib) {
    auto image = vl::decode_dib(bytes);
    if (image) FUZZ_CHECK(image->pixels.size() == std::uint64_t{image->width} * image->height * 4);
}
