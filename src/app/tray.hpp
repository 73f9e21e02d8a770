// The notification-area icon "main-tray" and its menu, a small remote control
// of the running service. The menu is never patched: every change of what it
// shows rebuilds it whole with refresh_tray_menu.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/tray_menu.hpp"
#include "core/layout_owner.hpp"
#include "platform/tray.hpp"

namespace vl {

struct App;

inline constexpr std::string_view kMainTrayId = "main-tray";

// What the menu shows, read now: the pads, the LAN address the watcher saw
// last and the running port, the layout's boards (from `layout`, else asked
// of the layout's owner), start at login and the tray language.
TrayMenuFacts gather_tray_menu_facts(App& app, const LayoutSnapshot& layout = nullptr);
std::expected<TrayMenu, std::string> build_tray_menu(App& app, const LayoutSnapshot& layout = nullptr);

// Main thread. Builds the menu and creates the icon; the framework's error
// when it cannot (or when this desktop has no notification area). Keeps
// CoreFlags::main_tray_shown, by which rebuilds on other threads know.
std::optional<std::string> create_main_tray(App& app);
// Main thread. Nothing happens when there is no tray.
void remove_main_tray(App& app);
// Main thread.
bool main_tray_exists(App& app);

// Any thread. The menu is built and set on the main thread (at once there,
// else later, in the order asked; a caller off the main thread does not
// wait). `layout`, when given, is shown instead of asking the layout's owner.
// While there is no tray nothing is read or built, successfully.
std::optional<std::string> refresh_tray_menu(App& app, const LayoutSnapshot& layout = nullptr);

// Main thread: a click on a menu item, and an event of the icon itself.
void handle_tray_menu_event(App& app, const std::string& id);
void handle_tray_icon_event(App& app, const TrayIconEvent& event);

boost::asio::awaitable<void> switch_board_from_tray(App& app, std::string board_id);

// Hands the menu rebuild to the device link, whose client list it shows
// (saves of the layout rebuild it through their own hook). Called once,
// before the link starts.
void install_tray_refresh_hooks(App& app);

}  // namespace vl
