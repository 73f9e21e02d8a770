// The WebSocket server task: takes over the listener that the start-up
// bound (ws_listener.hpp), reports the outcome (status, "server-ready" or
// "server-error"), opens the broadcast channel and starts one connection
// task per accepted connection. Pads and blob transfers share the port.
#pragma once

#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "link/ws_listener.hpp"

namespace vl {

struct App;

inline constexpr std::uint16_t kDefaultWsPort = 8089;

// "Failed to bind WebSocket TCP port {port}: {error}".
std::string ws_bind_error_message(std::uint16_t port, const std::string& error);

// Runs for the life of the process; ends only when binding failed or
// accepting fails for good.
boost::asio::awaitable<void> run_ws_server(App& app, WsListener listener);

}  // namespace vl
