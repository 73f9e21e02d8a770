// Which WebSocket handshakes a browser page may make. A handshake that
// carries an http or https Origin is accepted only when that Origin's host is
// a loopback name or the Host header's host, and the Host header's host is
// an IP address, a loopback name or this PC's own name (with or without
// ".local"). So a page on the web cannot talk to the companion, not even
// through a DNS name that it points at this PC. The opaque origin "null"
// (a sandboxed frame, a file: page) is refused. Handshakes without Origin,
// or with another scheme (an app's own web view), are not affected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vl {

// The host of an "authority" ("name", "name:port", "[v6]", "[v6]:port"),
// lower-cased, without brackets.
std::string authority_host(std::string_view authority);

bool is_loopback_name(std::string_view host);

// `pc_name` is this PC's host name without ".local" (may be empty).
bool handshake_origin_allowed(std::optional<std::string_view> origin, std::optional<std::string_view> host_header,
                              std::string_view pc_name);

}  // namespace vl
