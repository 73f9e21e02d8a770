// One connected pad as the client list shows it (the dashboard's client
// views and the tray's Devices submenu).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

struct ClientListing {
    std::string conn;  // "ip:port", the registry key
    std::optional<std::string> name;
    std::optional<std::string> platform;
    std::uint64_t connectedAt = 0;
    bool standby = false;
};

// The part of "ip:port" before its first colon (the whole text without one).
inline std::string_view conn_ip(std::string_view conn) { return conn.substr(0, conn.find(':')); }

}  // namespace vl
