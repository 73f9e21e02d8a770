// The server information the dashboard shows: the configured and the running
// state of the WebSocket server together with the PC's LAN address. The
// running state belongs to the WebSocket server; callers pass a copy of it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "core/prefs.hpp"
#include "core/server_config.hpp"
#include "platform/network.hpp"
#include "util/json.hpp"

namespace vl {

// A port that a listener could not bind, and the failure as recorded.
struct ListenerBindError {
    std::uint16_t port = 0;
    std::string error;

    bool operator==(const ListenerBindError&) const = default;
};

// What the WebSocket server reports about its listener.
struct WsListenerState {
    std::optional<std::uint16_t> runningWsPort;
    bool wsReady = false;
    std::optional<ListenerBindError> wsBindError;
};

// Fields in reply order.
struct ServerInfo {
    std::optional<std::string> ip;
    std::uint16_t port = 0;
    std::uint16_t configuredWsPort = 0;
    std::optional<std::uint16_t> runningWsPort;
    bool webEnabled = false;
    std::uint16_t webPort = 0;
    bool wsReady = false;
    std::optional<ListenerBindError> wsBindError;
    bool webReady = false;  // no web client listener exists
    std::optional<ListenerBindError> webBindError;
};

ServerInfo make_server_info(const ServerConfig& config, const std::optional<Ipv4Address>& ip,
                            const WsListenerState& ws);

OrderedJson server_info_json(const ServerInfo& info);

// The IPC command's body: the configuration (or its load error), then the LAN
// address, then a copy of the WebSocket server's state, in that order.
std::expected<ServerInfo, std::string> get_server_info(ServerConfigStore& store, const ConfigDir& config_dir,
                                                       const NetworkInfo& network,
                                                       const std::function<WsListenerState()>& ws_state);

}  // namespace vl
