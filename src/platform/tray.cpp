#include "platform/tray.hpp"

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

constexpr std::string_view kNoTrayArea = "this desktop has no notification area";

class UnavailableTray final : public TrayPort {
public:
    std::expected<void, std::string> create_tray(TrayIconSpec) override {
        return std::unexpected(std::string(kNoTrayArea));
    }
    bool has_tray(std::string_view) const override { return false; }
    std::expected<void, std::string> set_tray_menu(std::string_view, TrayMenu) override {
        return std::unexpected(std::string(kNoTrayArea));
    }
    void remove_tray(std::string_view) override {}
};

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

TrayPort& TrayPort::unavailable() {
    static UnavailableTray tray;
    return tray;
}

}  // namespace vl
