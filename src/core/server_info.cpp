#include "core/server_info.hpp"

#include "core/lan_address.hpp"

namespace vl {
namespace {

OrderedJson bind_error_json(const std::optional<ListenerBindError>& error) {
    if (!error) return nullptr;
    OrderedJson record = OrderedJson::object();
    record["port"] = error->port;
    record["error"] = error->error;
    return record;
}

template <class T>
OrderedJson value_or_null(const std::optional<T>& value) {
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

}  // namespace

ServerInfo make_server_info(const ServerConfig& config, const std::optional<Ipv4Address>& ip,
                            const WsListenerState& ws) {
    ServerInfo info;
    if (ip) info.ip = ip->to_string();
    info.port = config.wsPort;
    info.configuredWsPort = config.wsPort;
    info.runningWsPort = ws.runningWsPort;
    info.webEnabled = config.webEnabled;
    info.webPort = config.webPort;
    info.wsReady = ws.wsReady;
    info.wsBindError = ws.wsBindError;
    return info;
}

OrderedJson server_info_json(const ServerInfo& info) {
    OrderedJson record = OrderedJson::object();
    record["ip"] = value_or_null(info.ip);
    record["port"] = info.port;
    record["configuredWsPort"] = info.configuredWsPort;
    record["runningWsPort"] = value_or_null(info.runningWsPort);
    record["webEnabled"] = info.webEnabled;
    record["webPort"] = info.webPort;
    record["wsReady"] = info.wsReady;
    record["wsBindError"] = bind_error_json(info.wsBindError);
    record["webReady"] = info.webReady;
    record["webBindError"] = bind_error_json(info.webBindError);
    return record;
}

std::expected<ServerInfo, std::string> get_server_info(ServerConfigStore& store, const ConfigDir& config_dir,
                                                       const NetworkInfo& network,
                                                       const std::function<WsListenerState()>& ws_state) {
    auto config = store.load_server_config(config_dir);
    if (!config) return std::unexpected(config.error());
    auto ip = preferred_lan_ipv4(network);
    return make_server_info(*config, ip, ws_state());
}

}  // namespace vl
