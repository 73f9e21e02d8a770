#include "platform/network.hpp"

#include <charconv>

#include <fmt/format.h>

namespace vl {

std::string Ipv4Address::to_string() const {
    return fmt::format("{}.{}.{}.{}", octets[0], octets[1], octets[2], octets[3]);
}

// Each part: 1 to 3 digits, at most 255, no leading zero but "0" itself.
std::optional<Ipv4Address> parse_ipv4(std::string_view text) {
    Ipv4Address address;
    for (std::size_t index = 0; index < address.octets.size(); ++index) {
        auto dot = text.find('.');
        bool last = index + 1 == address.octets.size();
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        std::string_view part = text.substr(0, dot);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return std::nullopt;
        unsigned value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc{} || end != part.data() + part.size() || value > 255) return std::nullopt;
        address.octets[index] = static_cast<std::uint8_t>(value);
        if (!last) text.remove_prefix(dot + 1);
    }
    return address;
}

std::unique_ptr<NetworkInfo> NetworkInfo::unavailable() {
    class Unavailable final : public NetworkInfo {
        std::vector<NetworkAdapter> adapters() const override { return {}; }
        std::optional<Ipv4Address> probe_local_ipv4() const override { return std::nullopt; }
    };
    return std::make_unique<Unavailable>();
}

}  // namespace vl
