#include "link/origin_rule.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <arpa/inet.h>

#include "util/ascii.hpp"

namespace vl {
namespace {

bool is_ip_literal(const std::string& host) {
    std::array<unsigned char, 16> address{};
    return inet_pton(AF_INET, host.c_str(), address.data()) == 1 || inet_pton(AF_INET6, host.c_str(), address.data()) == 1;
}

// The authority of an http or https origin ("scheme://authority"); nullopt
// for another scheme.
std::optional<std::string_view> web_origin_authority(std::string_view origin) {
    std::string lowered = ascii_lower(origin.substr(0, std::min<std::size_t>(origin.size(), 8)));
    for (std::string_view scheme : {"http://", "https://"}) {
        if (lowered.starts_with(scheme)) return origin.substr(scheme.size());
    }
    return std::nullopt;
}

bool is_own_name(std::string_view host, std::string_view pc_name) {
    if (pc_name.empty()) return false;
    std::string name = ascii_lower(pc_name);
    return host == name || host == name + ".local";
}

}  // namespace

std::string authority_host(std::string_view authority) {
    // Anything after the authority (a path a client should not send) is not part of the host.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        return ascii_lower(authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return ascii_lower(authority.substr(0, authority.rfind(':')));
}

bool is_loopback_name(std::string_view host) { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }

bool handshake_origin_allowed(std::optional<std::string_view> origin, std::optional<std::string_view> host_header,
                              std::string_view pc_name) {
    if (!origin) return true;
    // Sandboxed frames and file: pages send the opaque origin: still a web page,
    // and one whose host cannot be checked.
    if (ascii_lower(*origin) == "null") return false;
    auto authority = web_origin_authority(*origin);
    if (!authority) return true;
    if (!host_header) return false;
    std::string host = authority_host(*host_header);
    bool host_is_this_pc = is_ip_literal(host) || is_loopback_name(host) || is_own_name(host, pc_name);
    if (!host_is_this_pc) return false;
    std::string origin_host = authority_host(*authority);
    return is_loopback_name(origin_host) || origin_host == host;
}

}  // namespace vl
