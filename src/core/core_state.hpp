// The process-wide state of the application core, one per App.
#pragma once

#include "core/flags.hpp"
#include "core/lan_address.hpp"
#include "core/layout_owner.hpp"
#include "core/layout_saves.hpp"
#include "core/server_config.hpp"

namespace vl {

class CoreState {
public:
    explicit CoreState(boost::asio::any_io_executor executor) : layout_saves(std::move(executor)) {}
    CoreState(const CoreState&) = delete;
    CoreState& operator=(const CoreState&) = delete;

    CoreFlags flags;
    // The one owner of layout.json: every reader asks it, every change goes
    // through it (from the runtime, through layout_saves).
    LayoutOwner layout;
    LayoutSaves layout_saves;
    // The one store of server.json, so that all its writes share one lock.
    ServerConfigStore server_config;
    // What the LAN watcher saw last; the tray shows it.
    LastLanIp last_lan_ip;
};

}  // namespace vl
