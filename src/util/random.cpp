#include "util/random.hpp"

#include <cerrno>
#include <vector>

#include <sys/random.h>

#include "util/error_text.hpp"
#include "util/hex.hpp"

namespace vl {

std::expected<void, std::string> os_random_bytes(std::span<std::byte> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error_text(errno));
        }
        filled += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<std::string, std::string> random_hex(std::size_t byte_count) {
    std::vector<std::byte> bytes(byte_count);
    if (auto ok = os_random_bytes(bytes); !ok) return std::unexpected(ok.error());
    std::string out;
    out.reserve(byte_count * 2);
    for (std::byte b : bytes) append_lower_hex(out, std::to_integer<unsigned>(b));
    return out;
}

}  // namespace vl
