// The pad port's listener, bound by the start-up before the dashboard, the
// tray and the context are built, so that the port listens as early as it
// can. Pads that connect meanwhile wait in its queue: the WebSocket server
// task takes the listener over and accepts them once the setup has started
// it, when everything a pad is served with exists.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "core/prefs.hpp"

namespace vl {

class ServerConfigStore;

struct WsListener {
    std::uint16_t port = 0;
    // The bound listener, or the system's text of why binding failed.
    std::expected<boost::asio::ip::tcp::acceptor, std::string> acceptor;
};

// Reads the configured port (the default, with a warning, when the
// configuration cannot be loaded), binds it on all IPv4 interfaces and logs
// the outcome: "listening on ws://0.0.0.0:{port}", or the bind error message.
WsListener bind_ws_listener(ServerConfigStore& config, const ConfigDir& config_dir,
                            const boost::asio::any_io_executor& executor);

}  // namespace vl
