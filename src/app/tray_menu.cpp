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
    if (facts.clients.is_array()) {
        for (const Json& client : facts.clients) {
            bool standby = client.is_object() && client.value("standby", false);
            std::string label = tray_client_label(client);
            std::string text = facts.english ? "Disconnect " + label + (standby ? " (standby)" : "")
                                             : "Ngắt " + label + (standby ? " (chờ)" : "");
            items.push_back(item("dev:" + std::string(text_member(client, "conn").value_or("")), std::move(text)));
        }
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

std::string tray_client_label(const Json& client) {
    for (std::string_view key : {"name", "ip", "conn"})
        if (auto text = text_member(client, key)) return std::string(*text);
    return std::string();
}

TrayMenu build_tray_items(const TrayMenuFacts& facts) {
    bool en = facts.english;
    std::size_t count = facts.clients.is_array() ? facts.clients.size() : 0;
    TrayMenu boards = board_items(facts.layout);
    bool has_boards = !boards.empty();
    return {
        item("status", tray_status_text(en, count), false),
        item("address", tray_address_text(en, facts.lan_address, facts.running_port), false),
        separator(),
        submenu("devices", pick(en, "Devices", "Thiết bị"), device_items(facts), true),
        submenu("boards", "Board", std::move(boards), has_boards),
        separator(),
        item("show", pick(en, "Open Dashboard", "Mở Dashboard")),
        item("qr", pick(en, "Show connection QR code", "Hiện mã QR kết nối")),
        item("settings", pick(en, "Settings…", "Cài đặt…")),
        separator(),
        check("autostart", pick(en, "Launch at startup", "Khởi động cùng hệ thống"), facts.autostart_enabled),
        separator(),
        item("quit", pick(en, "Quit", "Thoát")),
    };
}

}  // namespace vl
