// The tray menu as a pure function of what it shows: the pads, the address
// pads should use, the boards of the layout, start at login, in English or
// Vietnamese. Gathering those facts is tray.cpp's job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/client_listing.hpp"
#include "platform/network.hpp"
#include "platform/tray.hpp"
#include "util/json.hpp"

namespace vl {

struct TrayMenuFacts {
    bool english = false;
    std::vector<ClientListing> clients;  // oldest connection first
    std::optional<Ipv4Address> lan_address;
    std::optional<std::uint16_t> running_port;
    Json layout = Json::object();
    bool autostart_enabled = false;
};

std::string tray_status_text(bool english, std::size_t client_count);
std::string tray_address_text(bool english, const std::optional<Ipv4Address>& address,
                              const std::optional<std::uint16_t>& port);
// The name a pad is listed by: its name, else its ip.
std::string tray_client_label(const ClientListing& client);

// The thirteen entries, in menu order.
TrayMenu build_tray_items(const TrayMenuFacts& facts);

}  // namespace vl
