#include "app/tray.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "actions/action_state.hpp"
#include "actions/board_switch.hpp"
#include "app/autostart_entry.hpp"
#include "app/main_window.hpp"
#include "context/app_context.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/link_state.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr std::string_view kDevicePrefix = "dev:";
constexpr std::string_view kBoardPrefix = "board:";

// An autostart state that cannot be read counts as off.
bool autostart_enabled(App& app) {
    auto enabled = app.ports.autostart->is_enabled();
    return enabled && *enabled;
}

void set_menu_if_tray_exists(App& app, TrayMenu menu) {
    TrayPort& trays = app.shell.trays();
    if (!trays.has_tray(kMainTrayId)) return;
    // The menu was built for this tray; a failure leaves the previous one.
    (void)trays.set_tray_menu(kMainTrayId, std::move(menu));
}

void toggle_autostart_from_tray(App& app) {
    AutostartPort& autostart = *app.ports.autostart;
    auto toggled = autostart_enabled(app) ? autostart.disable() : autostart.enable();
    if (!toggled) log_line("warn", "app", "toggle autostart from tray failed: " + toggled.error());
    // Either way the entry is repaired and the check mark shows the real state.
    ensure_autostart_hidden_arg(app);
    (void)refresh_tray_menu(app);
}

void open_dashboard_part(App& app, const std::string& id) {
    show_main_window(app);
    app.shell.emit("tray-open", id);
}

// Builds the menu and creates the icon with it.
std::optional<std::string> make_main_tray(App& app) {
    auto menu = build_tray_menu(app);
    if (!menu) return menu.error();
    const RgbaImage& icon = app.context.default_window_icon;
    TrayIconSpec spec;
    spec.id = std::string(kMainTrayId);
    spec.tooltip = app_display_name(app.context.identifier);
    spec.menu = std::move(*menu);
    spec.menu_on_left_click = false;
    spec.icon_width = icon.width;
    spec.icon_height = icon.height;
    spec.icon_rgba = icon.pixels;
    spec.on_menu_event = [&app](const std::string& id) { handle_tray_menu_event(app, id); };
    spec.on_icon_event = [&app](const TrayIconEvent& event) { handle_tray_icon_event(app, event); };
    if (auto created = app.shell.trays().create_tray(std::move(spec)); !created) return created.error();
    return std::nullopt;
}

}  // namespace

TrayMenuFacts gather_tray_menu_facts(App& app, const LayoutSnapshot& layout) {
    TrayMenuFacts facts;
    if (app.link) facts.clients = app.link->clients.client_list();
    facts.lan_address = app.core.last_lan_ip.get();
    if (app.link) facts.running_port = app.link->ws_server_status().runningPort;
    facts.layout = (layout ? layout : app.core.layout.current(app.config_dir()))->usable();
    facts.autostart_enabled = autostart_enabled(app);
    facts.english = app.core.flags.tray_lang_is_english();
    return facts;
}

std::expected<TrayMenu, std::string> build_tray_menu(App& app, const LayoutSnapshot& layout) {
    return build_tray_items(gather_tray_menu_facts(app, layout));
}

std::optional<std::string> create_main_tray(App& app) {
    // Raised before the menu reads its facts: a change made meanwhile either
    // is in this menu or finds the flag up and rebuilds the menu after it.
    app.core.flags.set_main_tray_shown(true);
    auto failed = make_main_tray(app);
    if (failed) app.core.flags.set_main_tray_shown(main_tray_exists(app));
    return failed;
}

void remove_main_tray(App& app) {
    app.shell.trays().remove_tray(kMainTrayId);
    app.core.flags.set_main_tray_shown(false);
}

bool main_tray_exists(App& app) {
    return app.shell.trays().has_tray(kMainTrayId);
}

std::optional<std::string> refresh_tray_menu(App& app, const LayoutSnapshot& layout) {
    if (!app.core.flags.main_tray_shown()) return std::nullopt;
    if (app.shell.on_main_thread()) {
        auto menu = build_tray_menu(app, layout);
        if (!menu) return menu.error();
        set_menu_if_tray_exists(app, std::move(*menu));
        return std::nullopt;
    }
    // Built on the main thread, in the order asked: asking the layout's owner
    // may read the file, which no runtime thread does, and a menu built
    // earlier never replaces one built later.
    app.shell.post_to_main([&app, layout] {
        if (auto menu = build_tray_menu(app, layout)) set_menu_if_tray_exists(app, std::move(*menu));
    });
    return std::nullopt;
}

void handle_tray_menu_event(App& app, const std::string& id) {
    if (id == "show") {
        show_main_window(app);
    } else if (id == "qr" || id == "settings") {
        open_dashboard_part(app, id);
    } else if (id == "autostart") {
        toggle_autostart_from_tray(app);
    } else if (id == "quit") {
        app.shell.exit(0);
    } else if (id.starts_with(kDevicePrefix)) {
        // A pad that has gone already is nothing to do; the menu follows the client list.
        if (app.link) (void)app.link->clients.disconnect_client_by_id(id.substr(kDevicePrefix.size()));
    } else if (id.starts_with(kBoardPrefix)) {
        // On the runtime, so that a slow layout save never holds the main thread.
        boost::asio::co_spawn(app.runtime.executor(), switch_board_from_tray(app, id.substr(kBoardPrefix.size())),
                              boost::asio::detached);
    }
}

void handle_tray_icon_event(App& app, const TrayIconEvent& event) {
    if (event.kind == TrayIconEvent::Kind::click && event.button == TrayIconEvent::Button::left &&
        event.state == TrayIconEvent::ButtonState::up)
        show_main_window(app);
}

boost::asio::awaitable<void> switch_board_from_tray(App& app, std::string board_id) {
    ActionResult switched = co_await switch_active_board(app, std::move(board_id));
    if (!switched) log_line("warn", "app", "switch board from tray failed: " + switched.error());
    // Also puts the check marks back after a failure.
    (void)refresh_tray_menu(app);
}

void install_tray_refresh_hooks(App& app) {
    auto refresh = [&app] { (void)refresh_tray_menu(app); };
    if (app.link) app.link->events.refresh_tray_menu = refresh;
}

}  // namespace vl
