// The tray port: notification-area icons with their menus, as the desktop
// framework offers them. A menu is a plain model built on any thread; the
// shell realises it on the main thread, where every tray call is made and
// every tray callback runs. The shell owns its tray (Shell::trays()):
// sim/sim_tray (the headless shell's model, shown to tests) and the window
// shell's notification-area icon.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace vl {

struct TrayMenuItem {
    enum class Kind { item, check, submenu, separator };
    Kind kind = Kind::item;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<TrayMenuItem> children;  // submenu only
};

using TrayMenu = std::vector<TrayMenuItem>;

// What happens to the icon itself (not to its menu).
struct TrayIconEvent {
    enum class Kind { click, double_click, enter, move, leave };
    enum class Button { left, right, middle };
    enum class ButtonState { up, down };
    Kind kind = Kind::click;
    Button button = Button::left;
    ButtonState state = ButtonState::up;
};

struct TrayIconSpec {
    std::string id;
    std::string tooltip;
    TrayMenu menu;
    // When false the menu opens on a right-button release only.
    bool menu_on_left_click = false;
    std::uint32_t icon_width = 0;
    std::uint32_t icon_height = 0;
    std::vector<std::uint8_t> icon_rgba;  // empty: an icon without an image
    std::function<void(const std::string& item_id)> on_menu_event;
    std::function<void(const TrayIconEvent&)> on_icon_event;
};

class TrayPort {
public:
    virtual ~TrayPort() = default;
    // Fails when an icon of that id exists already or the desktop refuses it.
    virtual std::expected<void, std::string> create_tray(TrayIconSpec spec) = 0;
    virtual bool has_tray(std::string_view id) const = 0;
    // Replaces the whole menu; fails when there is no such icon.
    virtual std::expected<void, std::string> set_tray_menu(std::string_view id, TrayMenu menu) = 0;
    // Nothing happens when there is no such icon.
    virtual void remove_tray(std::string_view id) = 0;

    // A desktop without a notification area: no icon can be created. It
    // holds no state, so one object serves every shell.
    static TrayPort& unavailable();
};

// {"kind", "id", "text", "enabled", "checked", "children"} per item, in menu order.
Json tray_menu_json(const TrayMenu& menu);

}  // namespace vl
