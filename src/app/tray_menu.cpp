#include "app/tray_menu.hpp"

#include "util/unicode.hpp"

namespace vl {
namespace {

using Kind = TrayMenuItem::Kind;

std::string pick(bool english, std::string_view en, std::string_view vi) { return std::string(english ? en : vi); }

TrayMenuItem item(std::string id, std::string text, bool enabled = true) {
    return {Kind::item, std::move(id), std::move(text), enabled, false, {}};
}

TrayMenuItem check(std::string id, std::string text, bool checked) {
    return {Kind::check, std::move(id), std::move(text), true, checked, {}};
}

TrayMenuItem separator() { return {Kind::separator, "", "", true, false, {}}; }

TrayMenuItem submenu(std::string id, std::string text, TrayMenu children, bool enabled) {
    return {Kind::submenu, std::move(id), std::move(text), enabled, false, std::move(children)};
}

TrayMenu device_items(const TrayMenuFacts& facts) {
    TrayMenu items;
    items.reserve(facts.clients.size());
    for (const ClientListing& client : facts.clients) {
        std::string label = tray_client_label(client);
        std::string text = facts.english ? "Disconnect " + label + (client.standby ? " (standby)" : "")
                                         : "Ngắt " + label + (client.standby ? " (chờ)" : "");
        items.push_back(item("dev:" + client.conn, std::move(text)));
    }
    if (items.empty())
        items.push_back(item("dev-none", pick(facts.english, "No devices connected", "Chưa có thiết bị nào"), false));
    return items;
}

TrayMenu board_items(const Json& layout) {
    TrayMenu items;
    std::string active_id(text_member(layout, "activeBoardId").value_or(""));
    auto boards = layout.is_object() ? layout.find("boards") : layout.end();
    if (!layout.is_object() || boards == layout.end() || !boards->is_array()) return items;
    for (const Json& board : *boards) {
        auto id = text_member(board, "id");
        if (!id) continue;
        auto name = text_member(board, "name");
        std::string board_id(*id);
        bool named = name && !trim(*name).empty();
        std::string text = named ? std::string(*name) : board_id;
        items.push_back(check("board:" + board_id, std::move(text), board_id == active_id));
    }
    return items;
}

}  // namespace

std::string tray_status_text(bool english, std::size_t client_count) {
    if (!english) return client_count == 0 ? "Đang chạy · chưa có thiết bị" : "Đang chạy · " + std::to_string(client_count) + " thiết bị";
    if (client_count == 0) return "Running · no devices";
    if (client_count == 1) return "Running · 1 device";
    return "Running · " + std::to_string(client_count) + " devices";
}

std::string tray_address_text(bool english, const std::optional<Ipv4Address>& address,
                              const std::optional<std::uint16_t>& port) {
    if (address && port) return address->to_string() + ":" + std::to_string(*port);
    return pick(english, "No network address", "Chưa có địa chỉ mạng");
}

std::string tray_client_label(const ClientListing& client) {
    return client.name ? *client.name : std::string(conn_ip(client.conn));
}

TrayMenu build_tray_items(const TrayMenuFacts& facts) {
    bool en = facts.english;
    TrayMenu boards = board_items(facts.layout);
    bool has_boards = !boards.empty();
    // Moved in one by one: a braced list would copy every device item.
    TrayMenu menu;
    menu.push_back(item("status", tray_status_text(en, facts.clients.size()), false));
    menu.push_back(item("address", tray_address_text(en, facts.lan_address, facts.running_port), false));
    menu.push_back(separator());
    menu.push_back(submenu("devices", pick(en, "Devices", "Thiết bị"), device_items(facts), true));
    menu.push_back(submenu("boards", "Board", std::move(boards), has_boards));
    menu.push_back(separator());
    menu.push_back(item("show", pick(en, "Open Dashboard", "Mở Dashboard")));
    menu.push_back(item("qr", pick(en, "Show connection QR code", "Hiện mã QR kết nối")));
    menu.push_back(item("settings", pick(en, "Settings…", "Cài đặt…")));
    menu.push_back(separator());
    menu.push_back(check("autostart", pick(en, "Launch at startup", "Khởi động cùng hệ thống"), facts.autostart_enabled));
    menu.push_back(separator());
    menu.push_back(item("quit", pick(en, "Quit", "Thoát")));
    return menu;
}

}  // namespace vl
