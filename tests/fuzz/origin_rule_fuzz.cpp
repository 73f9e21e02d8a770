// A WebSocket handshake's Origin and Host headers (and this PC's name)
// through the origin rule. Lines: flags (bit 0: Origin sent, bit 1: Host
// sent), Origin, Host, PC name. Without an Origin every handshake passes.
#include "fuzz_target.hpp"
#include "link/origin_rule.hpp"

VELMORA_FUZZ_TARGET(origin_rule) {
    vl::fuzz::FuzzInput input(bytes);
    std::uint8_t flags = input.byte();
    std::string_view origin = input.line();
    std::string_view host = input.line();
    std::string_view pc_name = input.rest();
    std::optional<std::string_view> sent_origin;
    std::optional<std::string_view> sent_host;
    if (flags & 1) sent_origin = origin;
    if (flags & 2) sent_host = host;
    bool allowed = vl::handshake_origin_allowed(sent_origin, sent_host, pc_name);
    if (!sent_origin) FUZZ_CHECK(allowed);
    if (sent_origin == std::optional<std::string_view>("null")) FUZZ_CHECK(!allowed);
    (void)vl::authority_host(origin);
    (void)vl::is_loopback_name(vl::authority_host(host));
}
