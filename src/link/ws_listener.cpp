#include "link/ws_listener.hpp"

#include "core/server_config.hpp"
#include "link/ws_server.hpp"
#include "platform/listener.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

std::uint16_t configured_port(ServerConfigStore& store, const ConfigDir& config_dir) {
    auto config = store.load_server_config(config_dir);
    if (config) return config->wsPort;
    log_line("warn", "app", "load server config failed, using defaults: " + config.error());
    return kDefaultWsPort;
}

}  // namespace

WsListener bind_ws_listener(ServerConfigStore& config, const ConfigDir& config_dir,
                            const boost::asio::any_io_executor& executor) {
    std::uint16_t port = configured_port(config, config_dir);
    WsListener listener{port, bind_tcp_listener(executor, boost::asio::ip::address_v4::any(), port)};
    if (listener.acceptor) {
        log_line("info", "ws", "listening on ws://0.0.0.0:" + std::to_string(port));
    } else {
        log_line("error", "ws", ws_bind_error_message(port, listener.acceptor.error()));
    }
    return listener;
}

}  // namespace vl
