// What the device link tells the rest of the program: events to the
// dashboard, and the tray rebuild after a change of the client list or once
// the server listens. The top floor fills them in; an empty one does
// nothing, and without `listened` every event counts as listened to.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/json.hpp"

namespace vl {

struct LinkEvents {
    std::function<void(std::string event, OrderedJson payload)> emit;
    std::function<void()> refresh_tray_menu;
    // Whether a page would see the event now (Shell::has_listener).
    std::function<bool(std::string_view event)> listened;

    void send(std::string event, OrderedJson payload) const {
        if (emit) emit(std::move(event), std::move(payload));
    }
    bool heard(std::string_view event) const { return emit && (!listened || listened(event)); }
    void tray_changed() const {
        if (refresh_tray_menu) refresh_tray_menu();
    }
};

}  // namespace vl
