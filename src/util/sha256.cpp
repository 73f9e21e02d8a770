#include "util/sha256.hpp"

#include <sodium.h>

namespace vl {

Sha256Digest sha256(std::string_view bytes) {
    static_assert(crypto_hash_sha256_BYTES == std::tuple_size_v<Sha256Digest>);
    Sha256Digest digest{};
    // Cannot fail: libsodium's SHA-256 allocates nothing and needs no set-up.
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

}  // namespace vl
