// The process-wide state of the application core, one per App.
#pragma once

#include "core/flags.hpp"
#include "core/lan_address.hpp"
#include "core/layout_file.hpp"
#include "core/server_config.hpp"

namespace vl {

class CoreState {
public:
    CoreFlags flags;
    // The one store of layout.json, so that every save and export shares one lock.
    LayoutStore layout;
    // The one store of server.json, so that all its writes share one lock.
    ServerConfigStore server_config;
    // What the LAN watcher saw last; the tray shows it.
    LastLanIp last_lan_ip;
};

}  // namespace vl
