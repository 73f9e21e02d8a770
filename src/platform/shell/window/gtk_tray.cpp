#include "platform/shell/window/gtk_tray.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include "platform/shell/window/gtk_pixbuf.hpp"
#include "platform/shell/window/page_rules.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr const char* kIconName = "velmora-tray";
using MenuHandler = std::function<void(const std::string& item_id)>;

// What an item's activation needs; freed with the item.
struct ItemAction {
    std::string id;
    MenuHandler handler;
};

// The handler may rebuild or remove the tray, so it runs after the menu's
// own signal has returned.
void on_item_activate(GtkMenuItem*, gpointer data) {
    auto* action = new ItemAction(*static_cast<ItemAction*>(data));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            auto* action = static_cast<ItemAction*>(data);
            if (action->handler) action->handler(action->id);
            return G_SOURCE_REMOVE;
        },
        action, +[](gpointer data) { delete static_cast<ItemAction*>(data); });
}

GtkWidget* menu_widget(const TrayMenu& items, const MenuHandler& handler);

GtkWidget* item_widget(const TrayMenuItem& item, const MenuHandler& handler) {
    if (item.kind == TrayMenuItem::Kind::separator) return gtk_separator_menu_item_new();
    std::string label = menu_label(item.text);
    GtkWidget* widget = item.kind == TrayMenuItem::Kind::check ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                                                               : gtk_menu_item_new_with_mnemonic(label.c_str());
    if (item.kind == TrayMenuItem::Kind::check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
    gtk_widget_set_sensitive(widget, item.enabled);
    if (item.kind == TrayMenuItem::Kind::submenu) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), menu_widget(item.children, handler));
    } else {
        g_signal_connect_data(widget, "activate", G_CALLBACK(&on_item_activate), new ItemAction{item.id, handler},
                              +[](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); },
                              GConnectFlags{});
    }
    return widget;
}

GtkWidget* menu_widget(const TrayMenu& items, const MenuHandler& handler) {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : items) {
        GtkWidget* widget = item_widget(item, handler);
        gtk_widget_show(widget);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    return menu;
}

}  // namespace

GtkTray::~GtkTray() {
    for (auto& [id, icon] : icons_) release(icon);
}

std::expected<void, std::string> GtkTray::create_tray(TrayIconSpec spec) {
    if (icons_.contains(spec.id)) return std::unexpected("a tray icon \"" + spec.id + "\" exists already");
    // Without an image the icon is still there, unnamed.
    if (auto saved = save_rgba_png(icon_, icon_dir_ / (std::string(kIconName) + ".png")); !saved) {
        log_line("warn", "app", "tray icon image: " + saved.error());
    }
    Icon icon;
    icon.indicator = app_indicator_new_with_path(spec.id.c_str(), kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                 icon_dir_.c_str());
    if (icon.indicator == nullptr) return std::unexpected(std::string("the desktop refused the tray icon"));
    app_indicator_set_title(icon.indicator, spec.tooltip.c_str());
    icon.on_menu_event = std::move(spec.on_menu_event);
    install_menu(icon, spec.menu);
    app_indicator_set_status(icon.indicator, APP_INDICATOR_STATUS_ACTIVE);
    icons_.emplace(spec.id, std::move(icon));
    return {};
}

bool GtkTray::has_tray(std::string_view id) const { return icons_.find(id) != icons_.end(); }

std::expected<void, std::string> GtkTray::set_tray_menu(std::string_view id, TrayMenu menu) {
    auto icon = icons_.find(id);
    if (icon == icons_.end()) return std::unexpected("no tray icon \"" + std::string(id) + "\"");
    install_menu(icon->second, menu);
    return {};
}

void GtkTray::remove_tray(std::string_view id) {
    auto icon = icons_.find(id);
    if (icon == icons_.end()) return;
    release(icon->second);
    icons_.erase(icon);
}

void GtkTray::install_menu(Icon& icon, const TrayMenu& menu) {
    GtkWidget* fresh = menu_widget(menu, icon.on_menu_event);
    g_object_ref_sink(fresh);
    app_indicator_set_menu(icon.indicator, GTK_MENU(fresh));
    if (icon.menu != nullptr) g_object_unref(icon.menu);
    icon.menu = fresh;
}

void GtkTray::release(Icon& icon) {
    app_indicator_set_status(icon.indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(icon.indicator);
    if (icon.menu != nullptr) g_object_unref(icon.menu);
    icon = Icon{};
}

}  // namespace vl
