// The LAN-address watcher: every 3 s it asks which address pads should use,
// and when that changed it logs it, tells the dashboard ("lan-ip-changed")
// and rebuilds the tray menu.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "platform/network.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

inline constexpr std::chrono::seconds kLanWatchPeriod{3};

// "lan ip -> 192.168.1.20", or "lan ip -> none".
std::string lan_ip_log_text(const std::optional<Ipv4Address>& address);
// The event's payload: the dotted address, or null.
Json lan_ip_payload(const std::optional<Ipv4Address>& address);

// One pass: the address from the blocking pool, compared with the last one
// seen (CoreState::last_lan_ip) and, when changed, stored and announced. A
// failed lookup counts as no address.
boost::asio::awaitable<void> lan_watch_pass(App& app);

// Runs until the process ends; the first pass at once, then one every
// period, counted from the end of the previous pass.
boost::asio::awaitable<void> watch_lan_ip(App& app);

}  // namespace vl
