#include "platform/sim/sim_tray.hpp"

namespace vl {
namespace {

const TrayMenuItem* find_item(const TrayMenu& menu, std::string_view id) {
    for (const auto& item : menu) {
        if (item.kind != TrayMenuItem::Kind::separator && item.id == id) return &item;
        if (const auto* inner = find_item(item.children, id)) return inner;
    }
    return nullptr;
}

}  // namespace

std::expected<void, std::string> SimTray::create_tray(TrayIconSpec spec) {
    if (icons_.contains(spec.id)) return std::unexpected("a tray icon \"" + spec.id + "\" exists already");
    std::string id = spec.id;
    icons_.emplace(std::move(id), std::move(spec));
    return {};
}

bool SimTray::has_tray(std::string_view id) const { return icons_.find(id) != icons_.end(); }

std::expected<void, std::string> SimTray::set_tray_menu(std::string_view id, TrayMenu menu) {
    auto icon = icons_.find(id);
    if (icon == icons_.end()) return std::unexpected("no tray icon \"" + std::string(id) + "\"");
    icon->second.menu = std::move(menu);
    return {};
}

void SimTray::remove_tray(std::string_view id) {
    if (auto icon = icons_.find(id); icon != icons_.end()) icons_.erase(icon);
}

Json SimTray::first_tray_json() const {
    if (icons_.empty()) return nullptr;
    const TrayIconSpec& icon = icons_.begin()->second;
    return {{"id", icon.id}, {"tooltip", icon.tooltip}, {"items", tray_menu_json(icon.menu)}};
}

std::expected<void, std::string> SimTray::click_item(const std::string& item_id) {
    if (icons_.empty()) return std::unexpected("there is no tray");
    // The handler may rebuild or remove the tray, so it is copied out first.
    TrayIconSpec& icon = icons_.begin()->second;
    const TrayMenuItem* item = find_item(icon.menu, item_id);
    if (item == nullptr) return std::unexpected("no menu item \"" + item_id + "\"");
    if (!item->enabled || item->kind == TrayMenuItem::Kind::submenu)
        return std::unexpected("menu item \"" + item_id + "\" cannot be clicked");
    auto handler = icon.on_menu_event;
    if (handler) handler(item_id);
    return {};
}

}  // namespace vl
