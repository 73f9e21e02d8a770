// What the device link tells the rest of the program: events to the
// dashboard, and the tray rebuild after a change of the client list or once
// the server listens. The top floor fills both in; an empty one does nothing.
#pragma once

#include <functional>
#include <string>

#include "util/json.hpp"

namespace vl {

struct LinkEvents {
    std::function<void(std::string event, Json payload)> emit;
    std::function<void()> refresh_tray_menu;

    void send(std::string event, Json payload) const {
        if (emit) emit(std::move(event), std::move(payload));
    }
    void tray_changed() const {
        if (refresh_tray_menu) refresh_tray_menu();
    }
};

}  // namespace vl
