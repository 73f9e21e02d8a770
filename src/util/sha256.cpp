#include "util/sha256.hpp"

#include <cstdlib>

#include <openssl/evp.h>

namespace vl {

Sha256Digest sha256(std::string_view bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    // Only fails when OpenSSL cannot allocate; nothing sensible can follow.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        std::abort();
    }
    return digest;
}

}  // namespace vl
