#include <gtest/gtest.h>

#include "app/tray_menu.hpp"

namespace vl {
namespace {

ClientListing client(std::string conn, std::optional<std::string> name, bool standby = false) {
    return {std::move(conn), std::move(name), std::nullopt, 1, standby};
}

Json two_boards() {
    return {{"activeBoardId", "b2"},
            {"boards", {{{"id", "b1"}, {"name", "Work"}}, {{"id", "b2"}, {"name", " Games "}}}}};
}

std::vector<std::string> texts(const TrayMenu& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.text);
    return out;
}

const TrayMenuItem& entry(const TrayMenu& menu, std::string_view id) {
    for (const auto& item : menu)
        if (item.id == id) return item;
    throw std::runtime_error("no entry " + std::string(id));
}

struct MenuCase {
    const char* label;
    bool english;
    std::vector<ClientListing> clients;
    Json layout;
    std::string status;
    std::vector<std::string> devices;
    bool devices_enabled;  // first device item
    std::vector<std::string> boards;
};

class TrayMenuTable : public testing::TestWithParam<MenuCase> {};

TEST_P(TrayMenuTable, StatusDevicesAndBoards) {
    const MenuCase& c = GetParam();
    TrayMenuFacts facts;
    facts.english = c.english;
    facts.clients = c.clients;
    facts.layout = c.layout;
    TrayMenu menu = build_tray_items(facts);
    ASSERT_EQ(menu.size(), 13u);
    EXPECT_EQ(entry(menu, "status").text, c.status);
    EXPECT_FALSE(entry(menu, "status").enabled);
    EXPECT_EQ(texts(entry(menu, "devices").children), c.devices);
    EXPECT_EQ(entry(menu, "devices").children.front().enabled, c.devices_enabled);
    EXPECT_EQ(texts(entry(menu, "boards").children), c.boards);
    EXPECT_EQ(entry(menu, "boards").enabled, !c.boards.empty());
}

const std::vector<ClientListing> kNoClients;
const std::vector<ClientListing> kOne{client("10.0.0.5:4000", "Pixel")};
const std::vector<ClientListing> kOneStandby{client("10.0.0.5:4000", "Pixel", true)};
const std::vector<ClientListing> kSeveral{client("10.0.0.5:4000", "Pixel"), client("10.0.0.6:4001", std::nullopt, true),
                                          client("10.0.0.7:4002", "Tab")};
const Json kNoLayout = Json::object();

INSTANTIATE_TEST_SUITE_P(
    LanguageDevicesBoards, TrayMenuTable,
    testing::Values(
        MenuCase{"en_none", true, kNoClients, kNoLayout, "Running · no devices", {"No devices connected"}, false, {}},
        MenuCase{"vi_none", false, kNoClients, two_boards(), "Đang chạy · chưa có thiết bị", {"Chưa có thiết bị nào"},
                 false, {"Work", " Games "}},
        MenuCase{"en_one", true, kOne, two_boards(), "Running · 1 device", {"Disconnect Pixel"}, true, {"Work", " Games "}},
        MenuCase{"vi_one", false, kOne, kNoLayout, "Đang chạy · 1 thiết bị", {"Ngắt Pixel"}, true, {}},
        MenuCase{"en_standby", true, kOneStandby, kNoLayout, "Running · 1 device", {"Disconnect Pixel (standby)"}, true, {}},
        MenuCase{"vi_standby", false, kOneStandby, two_boards(), "Đang chạy · 1 thiết bị", {"Ngắt Pixel (chờ)"}, true,
                 {"Work", " Games "}},
        MenuCase{"en_several", true, kSeveral, two_boards(), "Running · 3 devices",
                 {"Disconnect Pixel", "Disconnect 10.0.0.6 (standby)", "Disconnect Tab"}, true, {"Work", " Games "}},
        MenuCase{"vi_several", false, kSeveral, kNoLayout, "Đang chạy · 3 thiết bị",
                 {"Ngắt Pixel", "Ngắt 10.0.0.6 (chờ)", "Ngắt Tab"}, true, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TrayMenu, EntriesInOrderWithIdsKindsAndTexts) {
    TrayMenuFacts facts;
    facts.english = true;
    facts.autostart_enabled = true;
    TrayMenu menu = build_tray_items(facts);
    std::vector<std::string> ids;
    for (const auto& item : menu) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"status", "address", "", "devices", "boards", "", "show", "qr", "settings", "",
                                             "autostart", "", "quit"}));
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Running · no devices", "No network address", "", "Devices", "Board",
                                                     "", "Open Dashboard", "Show connection QR code", "Settings…", "",
                                                     "Launch at startup", "", "Quit"}));
    EXPECT_EQ(menu[2].kind, TrayMenuItem::Kind::separator);
    EXPECT_EQ(entry(menu, "autostart").kind, TrayMenuItem::Kind::check);
    EXPECT_TRUE(entry(menu, "autostart").checked);
    EXPECT_EQ(entry(menu, "devices").children.front().id, "dev-none");

    facts.english = false;
    facts.autostart_enabled = false;
    EXPECT_EQ(texts(build_tray_items(facts)),
              (std::vector<std::string>{"Đang chạy · chưa có thiết bị", "Chưa có địa chỉ mạng", "", "Thiết bị", "Board", "",
                                        "Mở Dashboard", "Hiện mã QR kết nối", "Cài đặt…", "", "Khởi động cùng hệ thống", "",
                                        "Thoát"}));
}

TEST(TrayMenu, AddressNeedsBothTheLanAddressAndTheRunningPort) {
    auto address = parse_ipv4("192.168.1.20");
    EXPECT_EQ(tray_address_text(true, address, 8089), "192.168.1.20:8089");
    EXPECT_EQ(tray_address_text(false, address, 8089), "192.168.1.20:8089");
    EXPECT_EQ(tray_address_text(true, address, std::nullopt), "No network address");
    EXPECT_EQ(tray_address_text(false, std::nullopt, 8089), "Chưa có địa chỉ mạng");
}

TEST(TrayMenu, DeviceItemsCarryTheConnAndFallBackToTheIp) {
    TrayMenuFacts facts;
    facts.english = true;
    facts.clients = {client("10.0.0.6:4001", std::nullopt), client("10.0.0.7:4002", "Tab")};
    TrayMenu devices = entry(build_tray_items(facts), "devices").children;
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].id, "dev:10.0.0.6:4001");
    EXPECT_EQ(devices[0].text, "Disconnect 10.0.0.6");
    EXPECT_EQ(devices[1].id, "dev:10.0.0.7:4002");
    EXPECT_EQ(devices[1].text, "Disconnect Tab");
}

TEST(TrayMenu, BoardsListedByNameOrIdWithTheActiveOneChecked) {
    TrayMenuFacts facts;
    facts.layout = {{"activeBoardId", "b3"},
                    {"boards",
                     {{{"id", "b1"}, {"name", " \t "}},
                      {{"name", "no id"}},
                      {{"id", 5}, {"name", "number id"}},
                      {{"id", "b3"}, {"name", "Three"}},
                      {{"id", "b4"}}}}};
    TrayMenu boards = entry(build_tray_items(facts), "boards").children;
    ASSERT_EQ(boards.size(), 3u);
    EXPECT_EQ(texts(boards), (std::vector<std::string>{"b1", "Three", "b4"}));
    EXPECT_EQ(boards[1].id, "board:b3");
    EXPECT_EQ(boards[1].kind, TrayMenuItem::Kind::check);
    EXPECT_EQ((std::vector<bool>{boards[0].checked, boards[1].checked, boards[2].checked}),
              (std::vector<bool>{false, true, false}));

    facts.layout["activeBoardId"] = 3;  // not a text: nothing is checked
    TrayMenu unchecked = entry(build_tray_items(facts), "boards").children;
    for (const auto& board : unchecked) EXPECT_FALSE(board.checked);
}

}  // namespace
}  // namespace vl
