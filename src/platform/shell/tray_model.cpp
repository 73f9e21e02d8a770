#include "platform/shell/tray_model.hpp"

namespace vl {
namespace {

std::string_view kind_name(TrayMenuItem::Kind kind) {
    switch (kind) {
        case TrayMenuItem::Kind::item: return "item";
        case TrayMenuItem::Kind::check: return "check";
        case TrayMenuItem::Kind::submenu: return "submenu";
        case TrayMenuItem::Kind::separator: return "separator";
    }
    return "item";
}

const TrayMenuItem* find_item(const TrayMenu& menu, std::string_view id) {
    for (const auto& item : menu) {
        if (item.kind != TrayMenuItem::Kind::separator && item.id == id) return &item;
        if (const auto* inner = find_item(item.children, id)) return inner;
    }
    return nullptr;
}

}  // namespace

Json tray_menu_json(const TrayMenu& menu) {
    Json items = Json::array();
    for (const auto& item : menu) {
        items.push_back({{"kind", kind_name(item.kind)},
                         {"id", item.id},
                         {"text", item.text},
                         {"enabled", item.enabled},
                         {"checked", item.checked},
                         {"children", tray_menu_json(item.children)}});
    }
    return items;
}

std::expected<void, std::string> TrayModel::create_tray(TrayIconSpec spec) {
    if (icons_.contains(spec.id)) return std::unexpected("a tray icon \"" + spec.id + "\" exists already");
    std::string id = spec.id;
    icons_.emplace(std::move(id), std::move(spec));
    return {};
}

bool TrayModel::has_tray(std::string_view id) const { return icons_.find(id) != icons_.end(); }

std::expected<void, std::string> TrayModel::set_tray_menu(std::string_view id, TrayMenu menu) {
    auto icon = icons_.find(id);
    if (icon == icons_.end()) return std::unexpected("no tray icon \"" + std::string(id) + "\"");
    icon->second.menu = std::move(menu);
    return {};
}

void TrayModel::remove_tray(std::string_view id) {
    if (auto icon = icons_.find(id); icon != icons_.end()) icons_.erase(icon);
}

Json TrayModel::first_tray_json() const {
    if (icons_.empty()) return nullptr;
    const TrayIconSpec& icon = icons_.begin()->second;
    return {{"id", icon.id}, {"tooltip", icon.tooltip}, {"items", tray_menu_json(icon.menu)}};
}

std::expected<void, std::string> TrayModel::click_item(const std::string& item_id) {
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

std::expected<void, std::string> TrayModel::icon_event(const TrayIconEvent& event) {
    if (icons_.empty()) return std::unexpected("there is no tray");
    auto handler = icons_.begin()->second.on_icon_event;
    if (handler) handler(event);
    return {};
}

}  // namespace vl
