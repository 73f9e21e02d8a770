#include "platform/host_name.hpp"

#include <array>

#include <unistd.h>

namespace vl {

std::optional<std::string> system_host_name() {
    std::array<char, 256> buffer{};
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) return std::nullopt;
    return std::string(buffer.data());
}

}  // namespace vl
